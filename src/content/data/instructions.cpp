/*
 * Builds a table of instruction texts and clips indexed by level number, from a list whose entries
 * may come in any order, and reports failure as a message beside an empty table.
 */
#include "content/data/instructions.h"

#include <nlohmann/json.hpp>

#include "content/data/content_json.h"
#include "platform/data_dir.h"

namespace tg::content {

InstructionsResult parse_instructions(std::string_view json_text) {
    InstructionsResult result;
    try {
        const nlohmann::json j = nlohmann::json::parse(json_text);
        const auto& list = bounded_array(j, "instructions", kMaxInstructionLevel + 1);
        for (const auto& entry : list) {
            const int level = bounded_int(entry, "level", 0, kMaxInstructionLevel);
            const auto index = static_cast<std::size_t>(level);
            // The table grows to the highest level seen: entries for levels 0 and 3 alone give
            // four slots, with 1 and 2 left as empty strings. A level listed twice keeps its last
            // entry.
            if (result.instructions.size() <= index) result.instructions.resize(index + 1);
            result.instructions[index] = {entry.at("text").get<std::string>(),
                                          entry.at("clip").get<std::string>()};
        }
    } catch (const std::exception& e) {
        return {{}, std::string("instructions: ") + e.what()};
    }
    return result;
}

InstructionsResult load_instructions(const std::filesystem::path& file) {
    std::string error;
    const auto text = read_content_file(file, error);
    if (!text) return {{}, "instructions: " + error};
    InstructionsResult result = parse_instructions(*text);
    // A read error already names the file, so only parse errors get the path added.
    if (!result.error.empty()) result.error += " (" + file.string() + ")";
    return result;
}

std::filesystem::path default_instructions_path() {
    return tg::data_dir() / "levels" / "instructions.json";
}

}  // namespace tg::content
