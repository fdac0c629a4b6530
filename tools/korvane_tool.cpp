// korvane-tool: the authors' command-line tool.
int main() { return 0; }
