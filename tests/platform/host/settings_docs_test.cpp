// settings_docs_test.cpp — docs/host.md's table of variables and the man page's ENVIRONMENT
// section say what the host settings' table says, entry for entry and in its order; the
// README's short table names the same variables in the same order, in words of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/config.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The row docs/host.md has for a setting.
std::string DocsRow(const zp::HostSetting& s) {
    return std::string("| `") + s.name + "` | " + s.readBy + " | " + s.byDefault + " | " +
           s.meaning + " |";
}

// What differs between the table of variables in a host.md text and the settings' table;
// empty when they agree. The table is the one under the header "| Variable | ...".
std::string DocsMismatch(const std::string& text) {
    std::vector<std::string> rows;
    bool inTable = false;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("| Variable |", 0) == 0)
            inTable = true;
        else if (inTable && line.rfind("|", 0) != 0)
            break;
        else if (inTable && line.rfind("| `", 0) == 0)
            rows.push_back(line);
    }
    std::string report;
    const auto settings = zp::HostSettings();
    for (size_t i = 0; i < std::max(rows.size(), settings.size()); ++i) {
        const std::string want = i < settings.size() ? DocsRow(settings[i]) : "(no row)";
        const std::string have = i < rows.size() ? rows[i] : "(no row)";
        if (want != have)
            report += "row " + std::to_string(i + 1) + ": docs have\n  " + have +
                      "\nthe settings' table says\n  " + want + "\n";
    }
    return report;
}

// The same for the ENVIRONMENT section of a man page: an entry is ".TP", ".B NAME" and the
// text's lines up to the next request.
std::string ManMismatch(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> entries;
    bool inSection = false;
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH", 0) == 0) inSection = lines[i] == ".SH ENVIRONMENT";
        if (!inSection || lines[i] != ".TP" || i + 1 >= lines.size()) continue;
        if (lines[i + 1].rfind(".B ", 0) != 0) continue;
        std::string body;
        for (size_t j = i + 2; j < lines.size() && lines[j].rfind(".", 0) != 0; ++j)
            body += (body.empty() ? "" : " ") + lines[j];
        entries.emplace_back(lines[i + 1].substr(3), body);
    }
    std::string report;
    const auto settings = zp::HostSettings();
    for (size_t i = 0; i < std::max(entries.size(), settings.size()); ++i) {
        const std::string want = i < settings.size()
                                     ? std::string(settings[i].name) + ": " + settings[i].manText
                                     : "(no entry)";
        const std::string have =
            i < entries.size() ? entries[i].first + ": " + entries[i].second : "(no entry)";
        if (want != have)
            report += "entry " + std::to_string(i + 1) + ": the man page has\n  " + have +
                      "\nthe settings' table says\n  " + want + "\n";
    }
    return report;
}

// The same for the README's short table (under "| Variable | Meaning |"): its rows name the
// table's variables, each once and in its order; their short meanings are the README's own.
std::string ReadmeMismatch(const std::string& text) {
    std::vector<std::string> names;
    bool inTable = false;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("| Variable | Meaning |", 0) == 0)
            inTable = true;
        else if (inTable && line.rfind("|", 0) != 0)
            break;
        else if (inTable && line.rfind("| `", 0) == 0)
            names.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    std::string report;
    const auto settings = zp::HostSettings();
    for (size_t i = 0; i < std::max(names.size(), settings.size()); ++i) {
        const std::string want = i < settings.size() ? settings[i].name : "(no row)";
        const std::string have = i < names.size() ? names[i] : "(no row)";
        if (want != have)
            report += "row " + std::to_string(i + 1) + ": the README names " + have +
                      ", the settings' table " + want + "\n";
    }
    return report;
}

const std::string kSource = std::string(ZANDREL_TESTDATA) + "/../..";

TEST(HostSettingsDocs, HostMdAndManPageFollowTheTable) {
    EXPECT_EQ(DocsMismatch(ReadText(kSource + "/docs/host.md")), "");
    EXPECT_EQ(ManMismatch(ReadText(kSource + "/dist/zandrel.1")), "");
    EXPECT_EQ(ReadmeMismatch(ReadText(kSource + "/README.md")), "");
}

// The check fails on each way the docs can part from the table.
TEST(HostSettingsDocs, CheckFindsAMissingAChangedOrAnExtraEntry) {
    const auto settings = zp::HostSettings();
    ASSERT_GE(settings.size(), 2u);
    std::string rows, man = ".SH ENVIRONMENT\n";
    for (const zp::HostSetting& s : settings) {
        rows += DocsRow(s) + "\n";
        man += std::string(".TP\n.B ") + s.name + "\n" + s.manText + "\n";
    }
    std::string brief;
    for (const zp::HostSetting& s : settings) brief += std::string("| `") + s.name + "` | x |\n";
    const std::string header = "| Variable | Read by | Default | Meaning |\n|---|---|---|---|\n";
    const std::string briefHeader = "| Variable | Meaning |\n|---|---|\n";
    ASSERT_EQ(DocsMismatch(header + rows), "") << "the fixture itself agrees";
    ASSERT_EQ(ManMismatch(man + ".SH FILES\n"), "");
    ASSERT_EQ(ReadmeMismatch(briefHeader + brief + "\nmore text\n"), "");

    const std::string first = DocsRow(settings[0]) + "\n";
    struct Case {
        const char* what;
        std::string docs, man, readme;
    } cases[] = {
        {"a setting missing", header + rows.substr(first.size()), man.substr(0, man.rfind(".TP\n")),
         briefHeader + brief.substr(brief.find('\n') + 1)},
        {"a text that differs (in the README: a row out of order)",
         header + rows.substr(0, rows.size() - 3) + "x |\n", man.substr(0, man.size() - 2) + "x\n",
         briefHeader + brief.substr(brief.find('\n') + 1) + brief.substr(0, brief.find('\n') + 1)},
        {"a setting the table lacks", header + rows + "| `ZANDREL_COLOUR` | live | none | x |\n",
         man + ".TP\n.B ZANDREL_COLOUR\nx\n", briefHeader + brief + "| `ZANDREL_COLOUR` | x |\n"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(DocsMismatch(c.docs), "") << c.what;
        EXPECT_NE(ManMismatch(c.man), "") << c.what;
        EXPECT_NE(ReadmeMismatch(c.readme), "") << c.what;
    }
}

}  // namespace
