/*
 * Splits a lyrics frame body into encoding byte, three language bytes, terminated description and
 * the text that fills the rest.
 */
#include "tags/id3v2/frames/ID3v2USLTField.h"

#include "tags/TextCodec.h"

namespace zelvic {

using H = TID3v2TagHelper;

void TQFDID3v2USLTField::Parse(ByteReader& body, bool /*unsynchronised*/) {
    FLanguage.clear();
    FDescription.clear();
    FContent.clear();
    if (body.Size() == 0) return;
    FTextEncoding = H::EncodingFromByte(body.U8());
    // An unknown encoding leaves language, description and text empty, as cleared above.
    if (FTextEncoding == teUnknown) return;
    FLanguage = text::Trim(text::Latin1ToUtf8(body.Bytes(3)));
    std::string content;
    if (FTextEncoding == teUTF16) {
        const std::string_view two = body.Peek(2);
        // An empty description may be two bare zero bytes; they are skipped, so the text starts
        // right behind them.
        if (two.size() == 2 && (two[0] != 0 || two[1] != 0))
            FDescription = text::TrimRight(H::ReadTerminated(body, teUTF16));
        else
            body.Skip(2);
        content = H::ReadText(body, body.Remaining(), teUTF16);
    } else {
        FDescription = text::TrimRight(H::ReadTerminated(body, FTextEncoding));
        content = H::ReadText(body, body.Remaining(), FTextEncoding);
    }
    // Trailing NULs go; NULs inside the text stay.
    while (!content.empty() && content.back() == '\0')
        content.pop_back();
    // The line breaks stay as the tagger wrote them: LF stays LF.
    FContent = std::move(content);
}

} // namespace zelvic
