// Property resolution: each property is answered by the first tag of the
// container's chain that has it.
#include "audiofile/AudioFile.h"
#include "audiofile/PropertyGuard.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"

#include <optional>

namespace zelvic {

using TGetter = TQFDAudioFileAbstractPropertyGetter;

namespace {

// Appends formats to the chain after its first n entries; the new length.
size_t Append(std::array<TTagFormat, tfTagFormatCount>& chain, size_t n,
              std::initializer_list<TTagFormat> formats) {
    // The index is not checked: n plus the list must fit the array's tfTagFormatCount slots. The
    // longest chains built here have six entries.
    for (const TTagFormat f : formats)
        chain[n++] = f;
    return n;
}

} // namespace

// Maps a format to the getter of the tag object held for it. A null result is a normal answer,
// which Ask skips.
const TGetter* TQFDAudioFile::Getter(TTagFormat format) const {
    switch (format) {
    case tfID3v2:
        return FID3v2Tag->PropertyGetter();
    case tfAPEv2:
        return FAPEv2Tag->PropertyGetter();
    case tfLyrics3v2:
        return FLyrics3Tag->PropertyGetter();
    case tfID3v1:
        return FID3v1Tag->PropertyGetter();
    case tfVorbis:
        return FVorbisTag->PropertyGetter();
    case tfM4A:
        return FM4ATag->PropertyGetter();
    case tfWAV:
        return FWAVTag->PropertyGetter();
    case tfASF:
        return FASFTag->PropertyGetter();
    default:
        // Tag formats that are not part of the build yet answer nothing.
        return nullptr;
    }
}

size_t TQFDAudioFile::PriorityPair(TChain& out) const {
    out[0] = FGiveAPE2Priority ? tfAPEv2 : tfID3v2;
    out[1] = FGiveAPE2Priority ? tfID3v2 : tfAPEv2;
    return 2;
}

// The one format that belongs to a container, or nullopt for types such as MPEG that may carry
// several tags. The chain builders test WAVE before calling this, since the answer here would drop
// ID3v2 from its chain.
std::optional<TTagFormat> TQFDAudioFile::NativeTag() const {
    switch (FActiveFileType) {
    case aftOGG:
    case aftFLAC:
        return tfVorbis;
    case aftWMA:
        return tfASF;
    case aftM4A:
        return tfM4A;
    case aftWAVE:
        return tfWAV;
    default:
        return std::nullopt;
    }
}

// A WAV file's ID3 chunk holds what LIST INFO cannot; it comes first, as the
// richer tag, as for every other reader.
size_t TQFDAudioFile::TextChain(TChain& out) const {
    if (FActiveFileType == aftWAVE) return Append(out, 0, {tfID3v2, tfWAV});
    if (const auto native = NativeTag()) return Append(out, 0, {*native});
    switch (FActiveFileType) {
    case aftMPEG:
    case aftMonkey:
    case aftAAC:
    case aftWavePack:
        // PriorityPair fills slots 0 and 1 while the arguments are evaluated, and its 2 tells
        // Append where to go on. Without APE priority the chain is ID3v2, APEv2, Lyrics3v2, ID3v1.
        return Append(out, PriorityPair(out), {tfLyrics3v2, tfID3v1});
    case aftMPEGPlus:
        return Append(out, 0, {tfAPEv2, tfID3v1});
    case aftLyrics3Cache:
        return Append(out, 0, {tfLyrics3v2});
    case aftID3v2Cache:
        return Append(out, PriorityPair(out), {tfLyrics3v2, tfID3v1, tfVorbis, tfM4A});
    default:
        return 0;
    }
}

// Lyrics3v2 and ID3v1 are never in this chain. Types that TextChain answers with an empty chain
// still get the ID3v2 and APEv2 pair here.
size_t TQFDAudioFile::NumberChain(TChain& out) const {
    if (FActiveFileType == aftWAVE) return Append(out, 0, {tfID3v2, tfWAV});
    if (const auto native = NativeTag()) return Append(out, 0, {*native});
    if (FActiveFileType == aftID3v2Cache)
        return Append(out, 0, {tfID3v2, tfAPEv2, tfM4A, tfVorbis, tfASF});
    return PriorityPair(out);
}

size_t TQFDAudioFile::DateChain(TChain& out) const {
    if (FActiveFileType != aftID3v2Cache) return NumberChain(out);
    return Append(out, 0, {tfID3v2, tfAPEv2, tfASF, tfVorbis, tfM4A, tfWAV});
}

bool TQFDAudioFile::NumberChainUsesPair() const {
    // True exactly when NumberChain ends in PriorityPair; WAVE is excluded because NativeTag knows
    // it. A new branch in NumberChain must be mirrored here.
    return !NativeTag() && FActiveFileType != aftID3v2Cache;
}

// Walks the chain until answer accepts a getter. The callback stores the value in a variable of
// the caller, so after a false result that variable can still hold the last rejected value.
template <typename F>
bool TQFDAudioFile::Ask(TQFDProperty p, const TChain& chain, size_t n, TTagFormatSet leaveOut,
                        F answer) const {
    for (size_t i = 0; i < n; ++i) {
        if (leaveOut & FormatBit(chain[i])) continue;
        const TGetter* g = Getter(chain[i]);
        // One damaged tag must not keep the others from being read.
        if (g &&
            GuardedLookup(FActiveFilename, Property(p).Name, false, [&] { return answer(*g); }))
            return true;
    }
    return false;
}

std::string TQFDAudioFile::GetText(TQFDProperty p) const {
    const TPropertyDef& def = Property(p);
    TChain chain{};
    std::string value;
    const auto nonEmpty = [&](const TGetter& g) {
        value = g.GetText(p);
        return !value.empty();
    };
    if (def.Kind == TPropertyKind::Custom) {
        // Ask takes the chain by reference, so NumberChain has filled it before the loop starts,
        // whatever the argument order. The result can be ignored: a rejected value is empty
        // anyway. Custom text is returned untrimmed.
        Ask(p, chain, NumberChain(chain), def.LeaveOut, nonEmpty);
        return value;
    }
    TTagFormatSet leaveOut = def.LeaveOut;
    if (def.Kind == TPropertyKind::Featured)
        leaveOut =
            static_cast<TTagFormatSet>(leaveOut | FormatBit(tfLyrics3v2) | FormatBit(tfID3v1));
    // Emptiness is judged on the raw text; trimming follows once the tag is chosen.
    return Ask(p, chain, TextChain(chain), leaveOut, nonEmpty) ? text::Trim(value) : std::string();
}

int32_t TQFDAudioFile::GetNumber(TQFDProperty p) const {
    const TPropertyDef& def = Property(p);
    TChain chain{};
    const size_t n = NumberChain(chain);
    int32_t value = -1;
    switch (def.Kind) {
    case TPropertyKind::Track: {
        // Zero counts as an answer here and only a negative number as missing, unlike the other
        // kinds below.
        if (Ask(p, chain, n, def.LeaveOut, [&](const TGetter& g) {
                value = g.GetNumber(p);
                return value >= 0;
            }))
            return value;
        // NumberChain leaves ID3v1 out, so the current track asks it last, and only where the
        // ID3v2 and APEv2 pair was used.
        if (p == pCurrentTrack && NumberChainUsesPair())
            return FID3v1Tag->PropertyGetter()->GetNumber(pCurrentTrack);
        return -1;
    }
    case TPropertyKind::Byte: {
        Ask(p, chain, n, def.LeaveOut, [&](const TGetter& g) {
            value = g.GetNumber(p);
            return value > 0;
        });
        // Brings what the chain left into 0 to 255: -1 from no answer becomes 0, and so does 300,
        // which passed the test above and ended the search.
        if (value < 0 || value >= 256) value = 0;
        return p == pRating ? TQFDClassHelper::CheckRatingBounds(value) & 0xFF : value;
    }
    default:
        // Any nonzero number is accepted, negative ones included. The condition runs first, so
        // value is already set when it is read.
        return Ask(p, chain, n, def.LeaveOut,
                   [&](const TGetter& g) {
                       value = g.GetNumber(p);
                       return value != 0;
                   })
                   ? value
                   : 0;
    }
}

TQFDAudioFileDateRecord TQFDAudioFile::GetDate(TQFDProperty p) const {
    TChain chain{};
    TQFDAudioFileDateRecord date;
    const bool found = Ask(p, chain, DateChain(chain), Property(p).LeaveOut, [&](const TGetter& g) {
        date = g.GetDate(p);
        return !TQFDAudioFileHelper::GetDateIsEmpty(date);
    });
    if (found) return date;
    // No date chain contains ID3v1, so it is the last resort for the release date, whatever the
    // container.
    if (p == pReleaseDate) return FID3v1Tag->PropertyGetter()->GetDate(pReleaseDate);
    return {};
}

TQFDFeaturedArtistRecord TQFDAudioFile::GetFeaturedArtist() const {
    TQFDFeaturedArtistRecord r;
    // Going through GetText applies its chain and trimming; a missing artist arrives as an empty
    // string.
    TQFDAudioFileHelper::SpiltFeaturedArtistString(GetText(pFeaturedArtist), r.Command, r.Artist);
    return r;
}

} // namespace zelvic
