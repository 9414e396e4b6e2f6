/*
 * Scans a text once from front to back and turns each definition it meets into either a voice or
 * problem entries. Read looks for a possible start, Header confirms the "= {" behind it, and Body
 * splits the fields into tokens, checks their count and has Field convert and range-check each
 * one. All of them share one position and one line counter, so code that moves the position over a
 * line break must go through Advance, or later line numbers come out too low.
 */
#include "fm_voice_reader.h"

#include <cstddef>

namespace tembrix {
namespace {

// Larger numbers are all just out of range; this keeps the sum from overflowing.
constexpr int kNumberCap = 1000000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// One field as written: its text and line.
struct Token {
    std::string_view text;
    int line = 0;
};

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    FmVoiceText Read() {
        while (pos_ < text_.size()) {
            // Header comes last in the condition because it moves the position. When it returns
            // false, the "@" is passed over like any other character.
            if (At(pos_) == '@' && At(pos_ + 1) == 'v' && IsDigit(At(pos_ + 2)) && Header()) {
                continue;
            }
            // A commented-out voice is no voice, as in the whole-text scan.
            if (At(pos_) == ';') {
                SkipComment();
                continue;
            }
            Advance();
        }
        // A member is not moved by a plain return, hence the std::move. It empties result_, so a
        // Reader serves for one Read.
        return std::move(result_);
    }

  private:
    // The NUL past the end is no digit, blank or mark, so lookahead stops there without a bounds
    // check of its own.
    char At(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

    void Advance() {
        if (text_[pos_] == '\n') {
            ++line_;
        }
        ++pos_;
    }

    // Up to the line's end, which is left for Advance to count.
    void SkipComment() {
        while (pos_ < text_.size() && text_[pos_] != '\n') {
            ++pos_;
        }
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            Advance();
        }
    }

    // At "@v" and a digit: reads the definition when "= {" follows, else
    // leaves the position alone and returns false.
    bool Header() {
        const std::size_t start = pos_;
        const int line = line_;
        std::size_t end = pos_ + 2;
        while (IsDigit(At(end))) {
            ++end;
        }
        // Kept as text, so leading zeros survive and a long run of digits cannot overflow.
        const std::string number(text_.substr(start + 2, end - start - 2));
        pos_ = end;
        SkipBlanks();
        if (At(pos_) == '=') {
            ++pos_;
            SkipBlanks();
            if (At(pos_) == '{') {
                ++pos_;
                Body(number, line);
                return true;
            }
        }
        // Both go back together: SkipBlanks may have counted line breaks that Read will pass
        // again.
        pos_ = start;
        line_ = line;
        return false;
    }

    // After "{": the fields up to "}".
    void Body(const std::string& number, int line) {
        std::vector<Token> tokens;
        while (true) {
            // The "@" is left unread so that Read can try it as the next definition's start. One
            // inside a comment does not count, since SkipComment passes it.
            if (pos_ >= text_.size() || text_[pos_] == '@') {
                Problem(line, number, "no closing brace");
                return;
            }
            const char c = text_[pos_];
            if (c == '}') {
                ++pos_;
                break;
            }
            if (c == ';') {
                SkipComment();
            } else if (IsBlank(c) || c == ',') {
                // Commas are treated as blanks, so "1,,2" gives two fields and a trailing comma
                // adds none.
                Advance();
            } else {
                // The character here is none of those that end the loop, so a token has at least
                // one character and the outer loop moves on.
                const std::size_t begin = pos_;
                while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != ',' &&
                       text_[pos_] != ';' && text_[pos_] != '}' && text_[pos_] != '@') {
                    ++pos_;
                }
                tokens.push_back({text_.substr(begin, pos_ - begin), line_});
            }
        }
        // This must come before the indexing below, which relies on the full number of tokens.
        if (static_cast<int>(tokens.size()) != fmchip::kVoiceFieldCount) {
            Problem(line, number,
                    std::to_string(fmchip::kVoiceFieldCount) + " fields expected, " +
                        std::to_string(tokens.size()) + " found");
            return;
        }
        fmchip::FmVoice voice;
        bool ok = Field(tokens[0], "", fmchip::kTotalLevelColumn, number, voice.totalLevel);
        // The call stands left of "&& ok" so that it runs even after an earlier failure, and one
        // pass reports every bad field.
        ok = Field(tokens[1], "", fmchip::kFeedbackColumn, number, voice.feedback) && ok;
        std::size_t next = 2;
        for (fmchip::FmOperator* target : {&voice.modulator, &voice.carrier}) {
            const std::string_view role = target == &voice.modulator ? "modulator " : "carrier ";
            for (const fmchip::FmColumn& column : fmchip::kOperatorColumns) {
                ok = Field(tokens[next++], role, column, number, (*target).*column.field) && ok;
            }
        }
        if (ok) {
            result_.voices.push_back({number, line, voice});
        }
    }

    // One field's value, or a problem on its line.
    bool Field(const Token& token, std::string_view role, const fmchip::FmColumn& column,
               const std::string& number, int& value) {
        const std::string name = std::string(role) + std::string(column.name);
        long long v = 0;
        for (char c : token.text) {
            if (!IsDigit(c)) {
                Problem(token.line, number,
                        name + ": \"" + std::string(token.text) + "\" is not a number");
                return false;
            }
            // With v at most 1000000 beforehand, the result is at most 10000009. "99999999" is
            // capped at its seventh digit and again at its eighth; the message below quotes the
            // token, not the capped number.
            v = v * 10 + (c - '0');
            if (v > kNumberCap) {
                v = kNumberCap;
            }
        }
        if (v > column.max) {
            Problem(token.line, number,
                    name + " is " + std::string(token.text) + ", outside 0 to " +
                        std::to_string(column.max));
            return false;
        }
        value = static_cast<int>(v);
        return true;
    }

    void Problem(int line, const std::string& number, std::string reason) {
        result_.problems.push_back({line, number, std::move(reason)});
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    FmVoiceText result_;
};

}  // namespace

FmVoiceText ReadFmVoices(std::string_view text) {
    return Reader(text).Read();
}

}  // namespace tembrix
