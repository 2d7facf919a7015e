/*
 * Runs the buffered stream and the plain one side by side over the same random file and compares
 * each result, then checks that paths which can't be opened as files throw.
 */
#include "audiofile/BufferedFileStream.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace zelvic::test {

// Every read and seek answers exactly as the plain file stream does, whatever
// the window size.
TEST(BufferedFileStream, ReadsLikeThePlainFileStream) {
    TempDir dir;
    std::string bytes(5000, '\0');
    std::mt19937 rng(3);
    for (auto& c : bytes)
        c = static_cast<char>(rng());
    const auto path = (dir / "data.bin").string();
    WriteFile(path, bytes);

    for (size_t window : {1u, 7u, 4096u, 65536u}) {
        TQFDBufferedFileStream buffered(path, window);
        TQFDFileStream plain(path, TQFDFileStream::TMode::fmOpenRead);
        EXPECT_EQ(buffered.GetSize(), 5000);
        for (int i = 0; i < 300; ++i) {
            // Offsets run from -500 to 5499, so some targets lie before the start or past the end
            // of the 5000 bytes. For soEnd the sign is turned to aim mostly inside the file.
            const int64_t offset = static_cast<int64_t>(rng() % 6000) - 500;
            const auto origin = static_cast<TSeekOrigin>(rng() % 3);
            const int64_t shift = origin == TSeekOrigin::soEnd ? -offset : offset;
            ASSERT_EQ(buffered.Seek(shift, origin), plain.Seek(shift, origin)) << window;
            // Every tenth read may ask for up to 8999 bytes, more than the file holds.
            const size_t count = rng() % (i % 10 == 0 ? 9000 : 200);
            std::string a(count, '\0'), b(count, '\0');
            a.resize(buffered.Read(a.data(), count));
            b.resize(plain.Read(b.data(), count));
            ASSERT_EQ(a, b) << window;
            ASSERT_EQ(buffered.GetPosition(), plain.GetPosition());
        }
    }
    EXPECT_THROW(TQFDBufferedFileStream((dir / "none").string()), EQFDFileOpen);
    EXPECT_THROW(TQFDBufferedFileStream(dir.path().string()), EQFDFileOpen);
}

} // namespace zelvic::test
