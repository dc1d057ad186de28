// main.cpp — zrc, the resource compiler: zrc <input.rc> <output.cpp> [-I dir]... [-n function]
// Compiles the script (file names looked up in the -I directories, in order) and writes a C++
// source holding the resource image. Errors are printed as file:line: message; exit code 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "rc_parser.h"

namespace {

int Usage() {
    std::cerr << "usage: zrc <input.rc> <output.cpp> [-I dir]... [-n function]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional, dirs;
    std::string function = "ZandrelResources";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-I" || a == "-n") {
            if (i + 1 >= argc) return Usage();
            (a == "-I" ? dirs.emplace_back(argv[++i]) : function = argv[++i]);
        } else if (a.rfind("-I", 0) == 0) {
            dirs.push_back(a.substr(2));
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return Usage();
    const std::string& input = positional[0];
    const std::string& output = positional[1];

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": cannot open\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    zrc::CompileResult r = zrc::CompileScript(text.str(), input, zrc::DirectoryReader(dirs));
    if (!r.ok) {
        std::cerr << r.error.Text() << "\n";
        return 1;
    }
    std::string origin = std::filesystem::path(input).filename().string();
    std::string source = zrc::EmitSource(zrc::BuildImage(r.resources), function, origin);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::cerr << output << ": cannot write\n";
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
