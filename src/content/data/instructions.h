#pragma once
// data/levels/instructions.json: the text and spoken clip that each level's instruction panel
// shows, by level number.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tg::content {

struct Instruction {
    std::string text;
    std::string clip;
};

struct InstructionsResult {
    std::vector<Instruction> instructions;  // index: level number
    std::string error;                      // empty when the file was read
};

// Level numbers run from 0 to this, as the levels file allows.
inline constexpr int kMaxInstructionLevel = 99;

InstructionsResult parse_instructions(std::string_view json_text);
InstructionsResult load_instructions(const std::filesystem::path& file);
std::filesystem::path default_instructions_path();

}  // namespace tg::content
