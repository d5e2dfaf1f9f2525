/*
 * Reads rows of an array configuration file for callers that need LUN facts without configuring a
 * LUN: the section [6] names, the number of disks each list names, and the LUN names of section
 * [2.1]. It also holds the disk-list tokenizer that the LUN controller uses. Each reader returns
 * an empty vector when its section is missing.
 */
#include "array/LunSection.h"

#include "device/ConfigFileReader.h"

std::vector<std::string> lun_section_names(const cModule* reader, const std::string& confFile)
{
    std::vector<std::string> names;
    ConfigFileReader file(reader, confFile);
    if (!file.openSection("[6]"))
        return names;
    ConfigRow row;
    while (file.nextRow(row)) {
        row.refuse_section_marker();
        names.push_back(row.text(0));
    }
    return names;
}

// The tokens of a disk list: runs of commas separate, a trailing comma adds
// nothing, a leading comma gives an empty first token.
std::vector<std::string> disk_tokens(const std::string& list)
{
    std::vector<std::string> tokens;
    // Example: ",101,,102," gives "", "101" and "102".
    if (!list.empty() && list[0] == ',')
        tokens.emplace_back();
    std::string token;
    for (char c : list) {
        if (c == ',') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

std::vector<LunDiskCount> lun_section_disks(const cModule* reader, const std::string& confFile)
{
    std::vector<LunDiskCount> luns;
    ConfigFileReader file(reader, confFile);
    if (!file.openSection("[6]"))
        return luns;
    // Counts the tokens that name a disk (neither empty nor starting with '-'), as a double.
    const auto present = [](const std::string& list) {
        double n = 0;
        for (const std::string& token : disk_tokens(list))
            n += !token.empty() && token[0] != '-';
        return n;
    };
    ConfigRow row;
    while (file.nextRow(row)) {
        row.refuse_section_marker();
        luns.push_back({row.text(0), present(row.text(5)), present(row.text(6))});
    }
    return luns;
}

std::vector<std::string> remote_mirror_luns(const cModule* reader, const std::string& confFile)
{
    std::vector<std::string> names;
    ConfigFileReader file(reader, confFile);
    if (!file.openSection("[2.1]", "[3]"))
        return names;
    ConfigRow row;
    // The LUN name is the second field of each row.
    while (file.nextRow(row))
        names.push_back(row.text(1));
    return names;
}
