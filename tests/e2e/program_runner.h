// Runs one of the built programs as a child process, with its standard
// input from a text and its output captured, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace korvane {

struct SProgramResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

SProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = "");

// A fresh temporary folder, removed with the object.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    // Writes `bytes` to the file `relative` below the folder, creating folders.
    void Write(const std::string& relative, const std::string& bytes) const;

private:
    std::string m_path;
};

}  // namespace korvane
