// The korvane executable: start-up, then the game.
int main() { return 0; }
