#pragma once

// Real audio files and jobs for the encode thread tests.

#include "engine/EncodeParams.h"
#include "engine/EncodeSupervisor.h"
#include "engine/EncodeThread.h"
#include "engine/ToolFileList.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zelvic::test {

// A source of one input format, made by the real encoders.
struct TAudioSource {
    std::string Name; // file name inside the folder
    bool Lossless;
};

// Makes a source of every input format that can be made here, seconds long, in folder;
// 44.1 kHz stereo. Fails the test when a tool fails.
std::vector<TAudioSource> MakeSources(const std::filesystem::path& folder, double seconds);

// A job for mode over list, written into outFolder (empty: beside the sources), with
// the built encoders folder and PATH, and settings that every format accepts.
TEncodeParams MakeJob(TEncoderMode mode, TToolFileList& list, const std::string& outFolder);

// One output of a source: the format and the folder it is written into.
struct TOutputRun {
    TEncoderMode Mode;
    std::filesystem::path Folder;
};
// Converts source into each output (folders are made), each in a run of its own, a few
// runs at a time; returns the finished runs in the order of outputs. work holds the
// work folders.
std::vector<std::unique_ptr<TEncodeSupervisor>>
ConvertIntoEach(const std::filesystem::path& source, const std::vector<TOutputRun>& outputs,
                const std::filesystem::path& work);

// ffprobe's fields of the first audio stream, comma-separated ("codec_name,channels"),
// as their values joined by "|" in ffprobe's order of the stream fields.
std::string ProbeStream(const std::filesystem::path& file, const std::string& fields);
// A hash of a file's bytes, to show that it did not change.
std::string FileDigest(const std::filesystem::path& file);
// Every name below folder, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& folder);

// A small tmpfs mounted for the test's life; Mounted() is false where the machine does
// not allow mounting.
class TScopedTmpfs {
  public:
    TScopedTmpfs(const std::filesystem::path& where, const std::string& options);
    ~TScopedTmpfs();
    TScopedTmpfs(const TScopedTmpfs&) = delete;
    TScopedTmpfs& operator=(const TScopedTmpfs&) = delete;
    bool Mounted() const { return FMounted; }

  private:
    std::filesystem::path FWhere;
    bool FMounted = false;
};

// A run's folders in a temporary folder: sources, outputs, work folders and logs.
class EncodeRun : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path src = dir / "src";
    std::filesystem::path out = dir / "out";
    std::filesystem::path tmp = dir / "tmp";
    std::filesystem::path logs = dir / "logs";

    void SetUp() override {
        for (const auto& p : {src, out, tmp, logs})
            std::filesystem::create_directories(p);
    }
    TEncodeFolders Folders() const { return {tmp.string(), logs.string()}; }
    TEncodeParams Job(TEncoderMode mode, TToolFileList& list) {
        return MakeJob(mode, list, out.string() + "/");
    }
    static TToolFileList ListOf(const std::vector<std::filesystem::path>& files) {
        TToolFileList list;
        for (const auto& f : files)
            list.AddFile(f.string(), -1, false);
        return list;
    }
    std::vector<std::string> Outputs() const { return ListTree(out); }
};

} // namespace zelvic::test
