/*
 * Turns a line of arguments into words and words back into a line, following shell quoting.
 * SplitShellWords makes one pass, collecting characters in word until an unquoted blank ends it;
 * quoted and bare pieces that touch form one word. QuoteShellWord and JoinShellWords write text
 * that this pass reads back as the same words.
 */
#include "app/ShellWords.h"

#include <cctype>
#include <string_view>

namespace zelvic {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

TShellWords Fail(std::string why) {
    TShellWords r;
    r.Ok = false;
    r.Error = std::move(why);
    return r;
}

} // namespace

TShellWords SplitShellWords(const std::string& text) {
    TShellWords r;
    std::string word;
    bool inWord = false; // a quoted empty string still makes a word
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            // Without inWord, a run of blanks would yield empty words, while '' would yield none.
            if (inWord) r.Words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '\\') {
            if (i + 1 >= n) return Fail("the custom arguments end with a lone backslash");
            // A backslash before a line break joins the lines.
            if (text[++i] != '\n') {
                word += text[i];
                inWord = true;
            }
        } else if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            if (close == std::string::npos)
                return Fail("the custom arguments have a single quote without its closing quote");
            word.append(text, i + 1, close - i - 1);
            // Moves to the closing quote and stays in the word: a'b c'd gives the single word "ab
            // cd".
            i = close;
            inWord = true;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < n && text[j] != '"'; ++j) {
                if (text[j] == '\\' && j + 1 < n &&
                    std::string_view("$`\"\\\n").find(text[j + 1]) != std::string_view::npos) {
                    if (text[++j] != '\n') word += text[j];
                } else {
                    // A backslash before another character stays: "a\b" in double quotes keeps all
                    // three characters.
                    word += text[j];
                }
            }
            if (j >= n)
                return Fail("the custom arguments have a double quote without its closing quote");
            i = j;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) r.Words.push_back(std::move(word));
    return r;
}

std::string QuoteShellWord(const std::string& word) {
    if (word.empty()) return "''";
    bool plain = true;
    // Bytes from 0x80 up count as plain, so UTF-8 names stay bare.
    for (unsigned char c : word)
        if (!(std::isalnum(c) ||
              std::string_view("@%+=:,./-_").find(static_cast<char>(c)) != std::string_view::npos ||
              c >= 0x80))
            plain = false;
    if (plain) return word;
    std::string q = "'";
    for (char c : word) {
        // A single quote cannot stand inside single quotes, so they are closed, an escaped quote
        // added and reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string JoinShellWords(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) {
        if (!s.empty()) s += ' ';
        s += QuoteShellWord(w);
    }
    return s;
}

} // namespace zelvic
