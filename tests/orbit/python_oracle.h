#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Runs the system's python3 (where Debian's python3-sgp4 and python3-skyfield
// live) and gives back what it printed; empty when it could not run.
inline std::string RunSystemPython(const std::string& arguments) {
    const std::string command = std::string(PALUX_SYSTEM_PYTHON) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (pclose(pipe) != 0) return {};
    return out;
}

// The folder of the installed python3-sgp4 package, found when the test runs.
inline std::string Sgp4PackageFolder() {
    std::string folder = RunSystemPython("-c 'import os, sgp4; print(os.path.dirname(sgp4.__file__))'");
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) folder.pop_back();
    return folder;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Path of a script beside the tests.
inline std::string OracleScript(const char* name) { return std::string(PALUX_ORBIT_TEST_SCRIPTS) + "/" + name; }
