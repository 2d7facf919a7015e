// Loading 2,000 MP3 files with stream properties and every tag, as adding them
// to the file list does, against TagLib's FileRef with audio properties on the
// same files in the same run.
//
//   bench_load_mp3 [--files DIR]   (DIR defaults to a fresh set made with lame and mutagen)

#include "audiofile/AudioFile.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zelvic;

namespace {

constexpr int kFiles = 2000;
// Filled by main before the benchmarks run; both loops read the same names in the same order.
std::vector<std::string> gFiles;

int Run(const std::string& command) {
    return std::system(command.c_str());
}

// Twenty distinct MP3s (CBR, VBR, MPEG 2, tagged with ID3v2, some with ID3v1
// and Lyrics3v2), copied to 2,000 names.
void MakeFiles(const fs::path& dir) {
    fs::create_directories(dir);
    const fs::path wav = dir / "src.wav";
    // The command goes through a shell, hence the quotes around the path. Without the source WAV
    // there is nothing to encode, so a failure ends the program.
    if (Run("ffmpeg -v error -y -f lavfi -i sine=duration=20 -ac 2 '" + wav.string() + "'") != 0)
        std::exit(1);
    // Indexed by i % 5, so each setting encodes 4 of the 20 sources.
    const char* modes[] = {"-b 128", "-V 2", "-b 320", "-V 5", "--resample 22.05 -b 64"};
    std::vector<fs::path> sources;
    for (int i = 0; i < 20; ++i) {
        const fs::path mp3 = dir / ("src" + std::to_string(i) + ".mp3");
        Run(std::string("lame --quiet ") + modes[i % 5] + " '" + wav.string() + "' '" +
            mp3.string() + "'");
        // Python receives the script with real line breaks, while the doubled backslashes leave
        // \xff for Python to interpret. Track numbers run from 1/20 to 20/20, and the picture is 4
        // + 20000 = 20004 bytes. v2_version=3 saves the tag as ID3v2.3.
        Run("/usr/bin/python3 -c \"import sys\nfrom mutagen.id3 import "
            "ID3,TIT2,TPE1,TALB,TRCK,TCON,COMM,APIC,TXXX\n"
            "t=ID3()\nt.add(TIT2(encoding=1,text='Title " +
            std::to_string(i) +
            "'))\nt.add(TPE1(encoding=1,text='Artist'))\n"
            "t.add(TALB(encoding=0,text='Album'))\nt.add(TRCK(encoding=0,text='" +
            std::to_string(i + 1) +
            "/20'))\n"
            "t.add(TCON(encoding=0,text='Rock'))\nt.add(COMM(encoding=0,lang='eng',desc='',text='c'"
            "))\n"
            "t.add(TXXX(encoding=0,desc='REPLAYGAIN_TRACK_GAIN',text='-6.1 dB'))\n"
            "t.add(APIC(encoding=0,mime='image/"
            "jpeg',type=3,desc='',data=b'\\xff\\xd8\\xff\\xe0'+bytes(20000)))\n"
            "t.save(sys.argv[1],v2_version=3)\" '" +
            mp3.string() + "'");
        // Appended after mutagen has saved, to the 10 even-numbered sources. The order at the end
        // of the file matters: an ID3v1 tag is the last 128 bytes, and the Lyrics3v2 block lies
        // directly before it.
        if (i % 2 == 0) {
            std::FILE* f = std::fopen(mp3.c_str(), "ab");
            std::string tail = "LYRICSBEGINETT00005TitleLYR00005words";
            char size[16];
            // The size counts from LYRICSBEGIN up to the size field itself: 11 + 13 + 13 = 37,
            // written as 000037. It must be taken before the digits and LYRICS200 are added.
            std::snprintf(size, sizeof size, "%06zu", tail.size());
            tail += std::string(size) + "LYRICS200";
            std::string v1(128, '\0');
            v1.replace(0, 3, "TAG");
            v1.replace(3, 5, "Title");
            std::fwrite(tail.data(), 1, tail.size(), f);
            std::fwrite(v1.data(), 1, v1.size(), f);
            std::fclose(f);
        }
        sources.push_back(mp3);
    }
    fs::remove(wav);
    for (int i = 0; i < kFiles; ++i) {
        const fs::path target = dir / ("file" + std::to_string(i) + ".mp3");
        // Each source yields 100 copies: file0, file20 and file40 are equal. Overwriting lets a
        // set that was left half made be built again.
        fs::copy_file(sources[i % sources.size()], target, fs::copy_options::overwrite_existing);
    }
    for (const auto& s : sources)
        fs::remove(s);
}

void BM_Zelvic(benchmark::State& state) {
    // One iteration loads the complete set, with a new object for each file.
    for (auto _ : state) {
        size_t sink = 0;
        for (const std::string& name : gFiles) {
            TQFDAudioFile f;
            f.LoadFromFile(name);
            const TQFDAbstractFile& s = f.ActiveFileClass();
            sink += s.Duration() + s.Bitrate() + s.SampleRate() + s.IsVBR();
            sink += f.GetTitle().size() + f.GetArtist().size() + f.GetAlbum().size() +
                    f.GetGenre().size() + f.GetComment().size() +
                    static_cast<size_t>(f.GetCurrentTrack() + f.GetTotalTrack()) +
                    static_cast<size_t>(f.GetReleaseDate().Year);
        }
        // Keeps the compiler from dropping reads whose results go only into sink.
        benchmark::DoNotOptimize(sink);
    }
    // Counts files, not passes, so the reported rate is files per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gFiles.size()));
}

void BM_TagLib(benchmark::State& state) {
    for (auto _ : state) {
        size_t sink = 0;
        for (const std::string& name : gFiles) {
            TagLib::FileRef f(name.c_str(), true, TagLib::AudioProperties::Average);
            if (const auto* p = f.audioProperties())
                sink += static_cast<size_t>(p->lengthInSeconds() + p->bitrate() + p->sampleRate());
            if (const auto* t = f.tag())
                sink += t->title().size() + t->artist().size() + t->album().size() +
                        t->genre().size() + t->comment().size() + t->track() + t->year();
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gFiles.size()));
}

BENCHMARK(BM_Zelvic)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / "zelvic-bench-mp3";
    // Collects the arguments without --files and its value, which are not Google Benchmark
    // options; the program name stays first, as Initialize expects.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--files" && i + 1 < argc)
            dir = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    // The copies are made in ascending order, so file1999.mp3 stands for the complete set: if it
    // is missing, everything is made anew, in a folder given by --files too.
    if (!fs::exists(dir / ("file" + std::to_string(kFiles - 1) + ".mp3"))) MakeFiles(dir);
    for (int i = 0; i < kFiles; ++i)
        gFiles.push_back((dir / ("file" + std::to_string(i) + ".mp3")).string());
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
