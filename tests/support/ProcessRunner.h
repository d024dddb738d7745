// Runs a program to completion for end-to-end tests and collects its exit
// code, standard output and standard error (through files, so large outputs
// never block). No shell is involved: arguments reach the program as given.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1;   // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);
