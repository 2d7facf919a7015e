#include "tags/id3v2/frames/ID3v2CommentField.h"

#include "tags/TextCodec.h"

namespace zelvic {

using H = TID3v2TagHelper;

bool TQFDID3v2CommentField::IsMediaMonkeyFrame() const {
    return (FLanguage == "ENG" || FLanguage == "XXX") &&
           text::ContainsText(FDescription, "Songs-DB_");
}

bool TQFDID3v2CommentField::IsMusicMatchFrame() const {
    return text::ContainsText(FDescription, "MusicMatch_");
}

bool TQFDID3v2CommentField::IsNative() const {
    return !IsMediaMonkeyFrame() && !IsMusicMatchFrame() && FDescription != "Catalog Number";
}

void TQFDID3v2CommentField::Parse(ByteReader& body, bool /*unsynchronised*/) {
    FLanguage.clear();
    FDescription.clear();
    FContent.clear();
    const size_t n = body.Size();
    if (n == 0) return;
    FTextEncoding = H::EncodingFromByte(body.U8());
    bool hasLanguage = false;
    // Some taggers leave the language out (a zero byte in its place); others
    // fill it with three zero bytes, which is a language field all the same.
    if (!body.AtEnd() && body.Peek(1)[0] != 0) {
        FLanguage = text::Latin1ToUtf8(body.Bytes(3));
        hasLanguage = true;
    } else if (body.Peek(3) == std::string_view("\0\0\0", 3)) {
        body.Skip(3);
        hasLanguage = true;
    } else {
        body.Skip(1);
    }

    if (FTextEncoding == teLatin1 || FTextEncoding == teUTF8) {
        // Damaged descriptions are made harmless rather than dropped: control
        // characters (and, in Latin-1, the upper letters that usually mean
        // binary garbage) become "_".
        std::string description;
        const std::string_view raw = H::ReadTerminatedBytes(body);
        if (FTextEncoding == teLatin1) {
            for (const char c : raw) {
                const auto b = static_cast<unsigned char>(c);
                description += (b < 32 || b > 192) ? '_' : c;
            }
            description = text::Latin1ToUtf8(description);
        } else {
            for (const char c : text::SanitizeUtf8(raw))
                description += static_cast<unsigned char>(c) < 32 ? '_' : c;
        }
        FDescription = text::TrimRight(description);
        std::string content;
        if (hasLanguage)
            content = H::ReadText(body, body.Remaining(), FTextEncoding);
        else
            content = FDescription;
        const size_t zero = content.find('\0');
        if (zero != std::string::npos) content.resize(zero);
        FContent = text::Trim(content);
    } else if (FTextEncoding == teUTF16) {
        const std::string_view two = body.Peek(2);
        if (two.size() == 2 && (two[0] != 0 || two[1] != 0)) {
            FDescription = text::TrimRight(H::ReadTerminated(body, teUTF16));
            for (const char c : FDescription)
                if (c >= 1 && c <= 31) {
                    FDescription.clear();
                    break;
                }
        } else {
            body.Skip(2);
        }
        const int64_t claimedContent = FClaimedSize - static_cast<int64_t>(body.Position());
        std::string_view raw = body.Rest();
        std::string content = H::DecodeUTF16WithMark(raw);
        if (FTagSize > 0 && claimedContent >= FTagSize) {
            // The frame claims the whole tag: keep only the text before the
            // first character that no real comment would hold.
            std::string cut;
            text::ForEachCodePoint(content,
                                   [&, stop = false](char32_t cp, size_t at, size_t len) mutable {
                                       if (stop || cp >= 255) {
                                           stop = true;
                                           return;
                                       }
                                       cut.append(content, at, len);
                                   });
            content = cut;
        }
        FContent = text::Trim(content);
    }
    FLanguage = text::Trim(FLanguage);
}

} // namespace zelvic
