#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>

#include <nlohmann/json.hpp>

#include "support/fixtures.h"
#include "support/peer_process.h"
#include "support/recorded_pictures.h"

namespace xv::test {
namespace {

using Xvrecord = WithFolder;

using testing::HasSubstr;

const std::string kProgram = XVRECORD;
const std::string kClip = BUNNY;

ProgramResult RunXvrecord(std::vector<std::string> words) {
  words.insert(words.begin(), kProgram);
  return RunProgram(words);
}

// To a good end, over what there was.
ProgramResult Recorded(std::vector<std::string> words) {
  words.insert(words.begin(), "-y");
  const ProgramResult run = RunXvrecord(words);
  EXPECT_EQ(run.status, 0) << run.err;
  return run;
}

TEST_F(Xvrecord, RecordsTheBundledClip) {
  const std::string output = folder_ / "out.mp4";
  const auto run = Recorded({"-a", "video::codec=libx264 video::preset=ultrafast", kClip, output});
  EXPECT_THAT(run.out, testing::StartsWith(output + ": h264 1280x720@24 + aac 48000 Hz 2 ch, 6.0"));
  const ProbedFile source = Probe(kClip);
  const ProbedFile file = Probe(output);
  const std::vector<std::uint8_t>& levels = file.Pictures().lumaMeans;
  EXPECT_EQ(file.Pictures().errors + file.Sound().errors, 0);
  EXPECT_NEAR(file.Sound().seconds, 6.0, 0.06);
  ASSERT_EQ(levels.size(), source.Pictures().lumaMeans.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    EXPECT_NEAR(levels[i], source.Pictures().lumaMeans[i], 2) << i;
  }
}

// Pictures of one grey each, of which some are left out; each stands until the next one.
TEST_F(Xvrecord, VariableFrameRateKeepsEachPicturesTime) {
  const auto kept = [](int n) { return n % 3 == 0 || n % 7 == 0 || n == 99; };
  const std::string filter =
      "geq=lum='40+5*mod(N,32)':cb=128:cr=128,select='not(mod(n,3))+not(mod(n,7))+eq(n,99)'";
  const auto made =
      RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                  "color=size=64x48:rate=25:duration=4", "-f", "lavfi", "-i", "sine=duration=4",
                  "-vf", filter, "-vsync", "vfr", "-c:v", "ffv1", folder_ / "vfr.mkv"});
  ASSERT_EQ(made.status, 0) << made.err;
  (void)Recorded(
      {"-a", "video::codec=mpeg4 video::b=4M", folder_ / "vfr.mkv", folder_ / "out.mov"});
  const ProbedFile file = Probe(folder_ / "out.mov");
  const std::vector<std::uint8_t>& levels = file.Pictures().lumaMeans;
  ASSERT_EQ(levels.size(), 100u);
  for (int tick = 0, shown = 0; tick < 100; ++tick) {
    if (kept(tick)) shown = tick;
    EXPECT_NEAR(levels[static_cast<std::size_t>(tick)], 40 + 5 * (shown % 32), 2) << tick;
  }
  EXPECT_NEAR(file.Sound().seconds, 4.0, 0.05);
}

// A broadcast goes from stereo to mono of another rate: the recording stays as it began.
TEST_F(Xvrecord, SoundThatChangesMidwayIsConverted) {
  const auto make = [&](const char* channels, const char* rate, const char* shift) {
    const std::string name = folder_ / "part.ts";
    EXPECT_EQ(RunProgram({"ffmpeg",
                          "-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "color=size=64x48:rate=25:duration=1",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=duration=1",
                          "-ac",
                          channels,
                          "-ar",
                          rate,
                          "-c:v",
                          "mpeg2video",
                          "-c:a",
                          "mp2",
                          "-output_ts_offset",
                          shift,
                          name})
                  .status,
              0);
    return folder_.Read("part.ts");
  };
  const std::string both = make("2", "48000", "0") + make("1", "32000", "1");
  (void)Recorded({"-a", "audio::codec=pcm_s16le", folder_.Write("in.ts", both), folder_ / "a.mkv"});
  const ProbedStream sound = Probe(folder_ / "a.mkv").Sound();
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.sampleRate, 48000);
  EXPECT_NEAR(sound.seconds, 2.0, 0.1);
  for (const int channel : {0, 1}) {
    const std::vector<int> samples = sound.SamplesOf(channel);
    ASSERT_GT(samples.size(), 12000u);
    const auto [low, high] = std::minmax_element(samples.end() - 12000, samples.end());
    EXPECT_GT(*high - *low, 4000) << channel;
  }
}

TEST_F(Xvrecord, TestInputInEveryLayoutGivesTheSamePicture) {
  // Rows of vectors, and rows that end within one.
  for (const std::string size : {"320x240", "722x576"}) {
    std::vector<int> levels;
    for (const char* layout :
         {"UYVY", "HDYC", "YUY2", "NV12", "I420", "YV12", "RGB24", "RGB32", "ARGB32", "v210"}) {
      const std::string output = folder_ / "out.mp4";
      (void)Recorded({"--input-format", layout, "-a", "video::codec=mpeg4 video::b=8M",
                      "test:size=" + size + ",seconds=0.2,channels=0", output});
      levels.push_back(Probe(output).Pictures().lumaMeans.at(0));
    }
    for (const int level : levels) EXPECT_NEAR(level, levels[0], 2) << size;
  }
}

TEST_F(Xvrecord, ASignalStopsAndASecondOneEndsAtOnce) {
  const std::string output = folder_ / "out.mp4";
  const auto isWritten = [&] {
    std::error_code error;
    return std::filesystem::file_size(output, error) > 0 && !error;
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::filesystem::remove(output);
    PeerProcess told({kProgram, "--realtime", "test:size=320x240,seconds=600", output},
                     folder_ / "log");
    ASSERT_TRUE(Eventually(10, isWritten));
    told.Send(signal);
    ASSERT_TRUE(told.WaitForEnd(10));
    EXPECT_EQ(told.ExitStatus(), 0) << signal;
    EXPECT_GT(Probe(output).Pictures().frames, 0) << signal;
    EXPECT_EQ(Probe(output).Pictures().errors, 0) << signal;
  }

  // The recording waits for a source that has stopped to send.
  const std::string input = folder_ / "in.ts";
  const std::string fifo = folder_ / "fifo";
  const std::string sent = folder_ / "sent";
  (void)Recorded({"test:size=320x240,seconds=30", input});
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PeerProcess source(
      {"sh", "-c", "exec >" + fifo + "; cat " + input + "; touch " + sent + "; exec sleep 60"},
      folder_ / "source");
  PeerProcess stuck({kProgram, "-y", fifo, output}, folder_ / "log");
  ASSERT_TRUE(Eventually(10, [&] { return std::filesystem::exists(sent); }));
  EXPECT_FALSE(stuck.WaitForEnd(0.5));
  stuck.Send(SIGINT);
  EXPECT_FALSE(stuck.WaitForEnd(0.3));
  stuck.Send(SIGINT);
  ASSERT_TRUE(stuck.WaitForEnd(3));
  EXPECT_EQ(stuck.ExitStatus(), 128 + SIGINT);
  EXPECT_GT(Probe(output).Pictures().frames, 500);
}

// The encoder has seconds of work left, which a second signal gives up, but the file is closed.
TEST_F(Xvrecord, ASecondSignalClosesTheFileOfAnEncoderThatHasMuchToDo) {
  const std::string output = folder_ / "slow.mp4";
  PeerProcess slow({kProgram, "-y", "-a",
                    "video::codec=libx264 video::preset=placebo video::rc-lookahead=10 "
                    "video::x264opts=threads=1 video.buffers=200",
                    "test:size=1280x720,seconds=30", output},
                   folder_ / "log");
  EXPECT_FALSE(slow.WaitForEnd(4));
  slow.Send(SIGINT);
  EXPECT_FALSE(slow.WaitForEnd(0.3));
  slow.Send(SIGINT);
  ASSERT_TRUE(slow.WaitForEnd(8));
  EXPECT_EQ(slow.ExitStatus(), 128 + SIGINT);
  EXPECT_GT(Probe(output).Pictures().frames, 0);
}

TEST_F(Xvrecord, FailuresAreSentencesWithAStatus) {
  const std::string out = folder_ / "out.mp4";
  const auto failed = [](const std::string& input, const std::string& output, auto... words) {
    const auto run = RunXvrecord({input, output});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, testing::AllOf(HasSubstr(words)...));
  };
  failed(folder_ / "missing.mp4", out, "No such file");
  failed("test:seconds=1", folder_ / "no/such/out.mp4", "0x80004005", "output", "0x80070002");
  const std::vector<std::vector<std::string>> wrong = {{"--no-such-option"},
                                                       {"onlyone.mp4"},
                                                       {"test:size=axb", out},
                                                       {"-y", "-n", "test:", out},
                                                       {"--set", "diskspace.min"},
                                                       {"--set", "a::=1", "--get", "a"},
                                                       {"--codecs", "nosuch"},
                                                       {"--stats", "-", "test:", "-"},
                                                       {"--codec", "nosuch", "test:", out},
                                                       {"--input-format", "abcd", "test:", out}};
  for (const std::vector<std::string>& words : wrong) {
    const auto run = RunXvrecord(words);
    EXPECT_EQ(run.status, 2) << words[0] << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(RunXvrecord({"--help"}).status, 0);
  EXPECT_THAT(RunXvrecord({"--version"}).out, HasSubstr("xvrecord 1."));
}

// Ends with the exit status of the command, which sees a terminal and the typed text.
ProgramResult RunOnTerminal(const std::string& command, const std::string& typed) {
  return RunProgram({"sh", "-c", "echo '" + typed + "' | script -qec '" + command + "' /dev/null"});
}

// Neither words, statistics nor FFmpeg's lines show them.
TEST_F(Xvrecord, PasswordsInUrlsAreNotShown) {
  const std::string query = "?token=s3cr3t&Passphrase='s3cr3t'#end";
  for (const auto& [input, output] :
       {std::pair{std::string("test:seconds=1"), "rtmp://name:s3cr3t@127.0.0.1:9/live" + query},
        {"http://name:s3@cr3t@127.0.0.1:9/a.mp4" + query, "/dev/null"}}) {
    const auto run = RunXvrecord(
        {"--stats", "-", "--log-level", "info", "-a", "video::codec=flv1", input, output});
    EXPECT_NE(run.status, 0);
    const std::string said = run.out + run.err;
    EXPECT_THAT(said, HasSubstr("://name:***@127.0.0.1:9/"));
    EXPECT_THAT(said, HasSubstr("?token=***&Passphrase='***'#end"));
    EXPECT_THAT(said, testing::Not(HasSubstr("cr3t")));
  }
}

TEST_F(Xvrecord, NeverWritesOverItsInput) {
  const std::string clip = folder_ / "same.mp4";
  std::filesystem::copy_file(kClip, clip);
  std::filesystem::create_symlink(clip, folder_ / "link.mp4");
  std::filesystem::create_hard_link(clip, folder_ / "twin.mp4");
  std::filesystem::copy_file(kClip, folder_ / "a7.mp4");
  const auto refused = [](std::vector<std::string> words) {
    words.insert(words.begin(), "-y");
    const auto run = RunXvrecord(words);
    EXPECT_EQ(run.status, 1) << words.back();
    EXPECT_THAT(run.err, HasSubstr("is the input itself")) << words.back();
  };
  for (const char* name : {"same.mp4", "./same.mp4", "link.mp4", "twin.mp4"}) {
    refused({clip, folder_ / name});
    refused({"-a", "second_encoder='" + folder_ / name + "'", clip, folder_ / "new.mp4"});
  }
  refused({clip, "file:" + clip});
  refused({folder_ / "a7.mp4", folder_ / "a%d.mp4"});
  refused({"--stats", clip, clip, folder_ / "new.mp4"});
  EXPECT_EQ(std::filesystem::file_size(clip), std::filesystem::file_size(kClip));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "new.mp4"));
}

TEST_F(Xvrecord, AsksBeforeItWritesOverAFile) {
  const std::string out = folder_.Write("out.mp4", "mine");
  const std::string command = kProgram + " -a video::codec=mpeg4 test:size=64x48,seconds=1 " + out;
  const auto run = [&](const std::string& flag) {
    return RunXvrecord({flag, "test:size=64x48,seconds=1", out});
  };
  EXPECT_THAT(run("--quiet").err, HasSubstr("-y writes over it"));
  EXPECT_EQ(run("-n").status, 1);
  const auto no = RunOnTerminal(command, "n");
  EXPECT_EQ(no.status, 1);
  EXPECT_THAT(no.out, testing::AllOf(HasSubstr("Write over it?"), HasSubstr("stays as it is")));
  EXPECT_EQ(folder_.Read("out.mp4"), "mine");
  EXPECT_EQ(RunOnTerminal(command, "y").status, 0);
  EXPECT_EQ(Probe(out).Pictures().frames, 25);
  EXPECT_EQ(run("-y").status, 0);
}

TEST_F(Xvrecord, RecordsAPartAndThroughPipes) {
  const std::string part = folder_ / "part.mov";
  const std::string codec = "video::codec=mpeg2video video::b=20M";
  (void)Recorded({"-ss", "2", "-t", "0:01.5", "-a", codec, kClip, part});
  const std::vector<std::uint8_t> source = Probe(kClip).Pictures().lumaMeans;
  const ProbedFile recorded = Probe(part);
  ASSERT_EQ(recorded.Pictures().frames, 36);
  EXPECT_NEAR(recorded.Sound().seconds, 1.5, 0.03);
  for (std::size_t i = 0; i < 36; ++i) {
    EXPECT_NEAR(recorded.Pictures().lumaMeans[i], source[48 + i], 1) << i;
  }
  const std::string out = folder_ / "out.ts";
  const auto run = RunProgram(
      {"sh", "-c",
       "cat " + kClip + " | " + kProgram + " -a 'format=mpegts " + codec + "' - - | cat > " + out});
  EXPECT_THAT(run.err, HasSubstr("-: sent, 6.0"));
  EXPECT_EQ(Probe(out).Pictures().frames, 144);
  EXPECT_EQ(Probe(out).Sound().errors, 0);
  EXPECT_EQ(RunXvrecord({"-ss", "soon", kClip, part}).status, 2);
}

TEST_F(Xvrecord, RecordsRawPicturesAndDevices) {
  const std::string raw = folder_.Write("a.raw", std::string(64 * 48 * 2 * 20, '\x50'));
  const std::string out = folder_ / "out.mkv";
  (void)Recorded(
      {"-f", "rawvideo", "-s", "64x48", "--pixel-format", "uyvy422", "-r", "50", "-i", raw, out});
  EXPECT_EQ(Probe(out).Pictures().frames, 20);
  EXPECT_NEAR(Probe(out).Pictures().next, 0.4, 0.002);
  // One device at a time: FFmpeg's own leaks a frame of a graph with two outputs.
  const auto device = [&](const char* graph) {
    (void)Recorded({"-f", "lavfi", "-t", "1", "-i", graph, out});
    return Probe(out);
  };
  EXPECT_NEAR(device("sine=frequency=500").Sound().seconds, 1, 0.05);
  EXPECT_EQ(device("testsrc=size=64x48:rate=10").Pictures().frames, 10);
  // Stamps of the input give way to a rate that the demuxer does not know.
  (void)Recorded({"-r", "20", out, folder_ / "fast.mov"});
  EXPECT_NEAR(Probe(folder_ / "fast.mov").Pictures().next, 0.5, 0.002);
  for (const auto& [option, value] : {std::pair{"-f", "nosuch"},
                                      {"--size", "64x48"},
                                      {"-r", "often"},
                                      {"--demuxer-option", "fflags"}}) {
    EXPECT_EQ(RunXvrecord({"-y", option, value, out, folder_ / "x.mov"}).status, 2) << option;
  }
}

// Two seconds of pictures with a mono track and a stereo track of one second and another rate.
ProgramResult MakeTwoTracks(const std::string& path, const std::string& options = {}) {
  return RunProgram({"sh", "-c",
                     "ffmpeg -v error -f lavfi -i testsrc=size=64x48,format=yuv420p -f lavfi -i "
                     "sine=r=48000 -f lavfi -i sine=r=44100:d=1,aformat=channel_layouts=stereo "
                     "-map 0 -map 1 -map 2 -t 2 -c:a pcm_s16le " +
                         options + " " + path});
}

TEST_F(Xvrecord, RecordsAllTracksOfSoundOrTheMappedOnes) {
  const std::string in = folder_ / "in.mov";
  ASSERT_EQ(MakeTwoTracks(in).status, 0);
  const auto record = [&](const std::vector<std::string>& map) {
    std::vector<std::string> words = {in, folder_ / "out.mov"};
    words.insert(words.end(), map.begin(), map.end());
    (void)Recorded(words);
    return Probe(folder_ / "out.mov");
  };
  const ProbedFile all = record({});
  ASSERT_EQ(all.Count(AVMEDIA_TYPE_AUDIO), 2);
  EXPECT_EQ(all.Sound(0).channels, 1);
  EXPECT_EQ(all.Sound(1).channels, 2);
  EXPECT_NEAR(all.Sound(1).seconds, 2, 0.05);  // the second one ends early
  const ProbedFile turned = record({"--map", "0:a:1", "--map", "1"});
  EXPECT_EQ(turned.Count(AVMEDIA_TYPE_VIDEO), 0);
  EXPECT_EQ(turned.Sound(0).channels, 2);
  EXPECT_NEAR(turned.Sound(1).seconds, 2, 0.05);
  const auto one = Recorded({in, folder_ / "one.wav"});
  EXPECT_THAT(one.err, HasSubstr("takes one track of sound"));
  EXPECT_EQ(Probe(folder_ / "one.wav").Count(AVMEDIA_TYPE_AUDIO), 1);
  for (const char* map : {"a:2", "v:1", "s", "7"}) {
    EXPECT_EQ(RunXvrecord({"-y", "--map", map, in, folder_ / "x.mov"}).status, 2) << map;
  }
}

TEST_F(Xvrecord, AHoleInTheInputsSoundIsSilenceInItsPlace) {
  const auto made = RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                "color=size=64x48:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=r=48000:duration=2,aselect='not(between(t,0.5,1.5))'", "-c:v",
                                "ffv1", "-c:a", "pcm_s16le", folder_ / "in.mkv"});
  ASSERT_EQ(made.status, 0) << made.err;
  (void)Recorded({"-a", "audio::codec=pcm_s16le", folder_ / "in.mkv", folder_ / "out.mov"});
  const std::vector<int> samples = Probe(folder_ / "out.mov").Sound().SamplesOf(0);
  ASSERT_NEAR(static_cast<double>(samples.size()) / 48000, 2, 0.05);
  const auto isSilent = [&](double from, double to) {
    const auto at = [&](double seconds) { return samples.begin() + std::lround(seconds * 48000); };
    return std::all_of(at(from), at(to), [](int sample) { return sample == 0; });
  };
  EXPECT_TRUE(!isSilent(0.1, 0.4) && isSilent(0.6, 1.4) && !isSilent(1.6, 1.9));
}

// What ffprobe says of a file's title, its streams' colours and languages, and time codes.
std::string TagsOf(const std::string& path) {
  return RunProgram({"ffprobe", "-v", "error", "-of", "compact", "-show_entries",
                     "format_tags=title:stream=color_range,color_space,color_transfer,"
                     "color_primaries:stream_tags=language,timecode",
                     path})
      .out;
}

TEST_F(Xvrecord, CarriesOnWhatTheInputSaysAboutItself) {
  const std::string in = folder_ / "in.mov";
  const std::string out = folder_ / "out.mov";
  const std::string bt709 =
      "-color_range tv -colorspace bt709 -color_trc bt709 "
      "-color_primaries bt709";
  ASSERT_EQ(MakeTwoTracks(in, bt709 + " -metadata title=\"It's\" -metadata:s:a:0 language=ger "
                                      "-timecode 10:00:00:00")
                .status,
            0);
  const auto tags = [&](const std::vector<std::string>& options) {
    std::vector<std::string> words = {in, out};
    words.insert(words.end(), options.begin(), options.end());
    (void)Recorded(words);
    return TagsOf(out);
  };
  const std::string carried = tags({"-ss", "0.4", "-a", "video::codec=libx264"});
  EXPECT_THAT(carried, testing::AllOf(HasSubstr("color_range=tv|color_space=bt709|color_transfer="
                                                "bt709|color_primaries=bt709"),
                                      HasSubstr("timecode=10:00:00:10"), HasSubstr("title=It's")));
  EXPECT_THAT(carried, HasSubstr("stream|tag:language=ger\nstream|\n"));
  EXPECT_THAT(tags({"-a", "metadata::title=Ours video::color_trc=smpte170m"}),
              testing::AllOf(HasSubstr("title=Ours"), HasSubstr("color_transfer=smpte170m")));
  EXPECT_THAT(tags({"-a", "video::codec=png"}), HasSubstr("color_space=unknown"));
  EXPECT_THAT(tags({"--no-tags"}), testing::Not(HasSubstr("title")));
  // Small pictures of BT.709 become RGB by that matrix.
  const auto firstPixels = [](const std::string& file) {
    return RunProgram({"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-vf",
                       "scale=in_color_matrix=bt709,format=rgb24,scale=8:8:flags=area", "-f",
                       "rawvideo", "-"})
        .out;
  };
  (void)Recorded({in, out, "-a", "video::codec=png"});
  const std::string made = firstPixels(out), wanted = firstPixels(in);
  ASSERT_EQ(made.size(), 192U);
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_NEAR(static_cast<std::uint8_t>(made[i]), static_cast<std::uint8_t>(wanted[i]), 4) << i;
  }
  (void)Recorded({"-t", "0.2", kClip, out});
  EXPECT_THAT(TagsOf(out), testing::Not(HasSubstr("timecode")));
}

TEST_F(Xvrecord, TakesTheAspectThatTheContainerTells) {
  const std::string in = folder_ / "in.mkv", out = folder_ / "out.mov";
  const auto made =
      RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=96x64:d=0.2", "-c:v",
                  "rawvideo", "-aspect", "16:9", in});
  ASSERT_EQ(made.status, 0) << made.err;
  (void)Recorded({in, out, "-a", "video::codec=libx264"});
  EXPECT_THAT(RunProgram({"ffprobe", "-v", "error", "-show_streams", out}).out,
              HasSubstr("display_aspect_ratio=16:9"));
}

TEST_F(Xvrecord, ValidatesWithoutWriting) {
  const std::string out = folder_ / "out.mov";
  const auto validate = [&](const std::string& attributes, const std::string& target) {
    return RunXvrecord({"--validate", "-a", attributes, kClip, target});
  };
  const std::string good =
      "video::codec=mpeg4 raw_video='" + folder_ / "raw" + "' second_encoder='" + folder_ / "b.ts'";
  EXPECT_EQ(validate(good, out).status, 0);
  const auto wrong = validate(good + " video.buffers=some vidoe::b=1", out);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_THAT(wrong.err, testing::AllOf(HasSubstr("video.buffers=some"), HasSubstr("vidoe::b")));
  EXPECT_EQ(validate(good, folder_ / "no/such/out.mov").status, 1);
  EXPECT_EQ(validate("start_timecode=disabled", folder_ / "out.unknown").status, 1);
  EXPECT_EQ(validate(good, "udp://127.0.0.1:9").status, 2);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(Xvrecord, TellsTheTerminalInItsWidthAndColour) {
  const std::string record = kProgram + " -y --realtime -t 1 test:size=64x48 " + folder_ / "o.mov";
  const auto wide = RunOnTerminal("stty cols 70; exec " + record, "").out;
  EXPECT_THAT(wide, testing::ContainsRegex("\\[#+\\.+\\] [0-9]+% 0.[0-9] s.*ETA 0:0[01]"));
  std::istringstream narrow(RunOnTerminal("stty cols 30; exec " + record, "").out);
  for (std::string line; std::getline(narrow, line, '\r');) {
    if (line.rfind("\033[K0.", 0) == 0) {
      EXPECT_LE(line.size(), 29 + 3u) << line;
    }
  }
  const std::string missing = kProgram + " /missing.mov " + folder_ / "x.mov";
  EXPECT_THAT(RunOnTerminal("TERM=xterm " + missing, "").out, HasSubstr("\033["));
  EXPECT_THAT(RunOnTerminal("TERM=xterm NO_COLOR=1 " + missing, "").out,
              testing::Not(HasSubstr("\033[")));
  const auto logged = Recorded({"--log-level", "info", "-a", "video::codec=libx264",
                                "test:size=64x48,seconds=0.1", folder_ / "y.mov"});
  EXPECT_THAT(logged.err, HasSubstr("[libx264"));
}

TEST_F(Xvrecord, PropertiesAreReadAndSet) {
  const auto run =
      Recorded({"--set", "diskspace.min=5G", "--get", "diskspace.min", "--get", "ignore_pts"});
  EXPECT_EQ(run.out, "5G\nfalse\n");
}

TEST_F(Xvrecord, CaptionsSurviveTwoRecordings) {
  const std::string first = folder_ / "first.ts";
  const std::string second = folder_ / "second.mp4";
  (void)Recorded({"-a", "video::codec=mpeg2video video::bf=2",
                  "test:size=320x240,rate=29.97,seconds=7,captions=on", first});
  (void)Recorded({"-a", "video::codec=libx264 video::preset=veryfast", first, second});
  for (const std::string& path : {first, second}) {
    const std::string text = CaptionText(path);
    EXPECT_THAT(text, testing::AllOf(HasSubstr("TEST CAPTION 1"), HasSubstr("TEST CAPTION 2"),
                                     HasSubstr("TEST CAPTION 3")))
        << path;
    EXPECT_LT(text.find("CAPTION 1"), text.find("CAPTION 2")) << path;
  }
  const auto scc = RunProgram(
      {"ffmpeg", "-v", "error", "-f", "scc", "-i", folder_ / "second.scc", "-f", "srt", "-"});
  EXPECT_THAT(scc.out, HasSubstr("TEST CAPTION 2"));
}

TEST_F(Xvrecord, WarnsOfEachUnusedOptionAndBadValue) {
  const auto run = Recorded({"--stats", folder_ / "stats", "-a",
                             "video::codec=mpeg4 video::crfx=7 vidoe::b=1 video.buffers=some",
                             "test:size=320x240,seconds=0.2", folder_ / "out.mp4"});
  EXPECT_EQ(run.err,
            "xvrecord: nobody took the option vidoe::b (did you mean video::b?)\n"
            "xvrecord: nobody took the option video::crfx\n"
            "xvrecord: not a good value: video.buffers=some (expected 0 and more)\n");
  const auto json = nlohmann::json::parse(folder_.Read("stats"));
  EXPECT_EQ(json["frames_in"], 5);
  EXPECT_EQ(json["streams"].size(), 2u);
  EXPECT_EQ(json["streams"][0]["packets"], 5);
  EXPECT_EQ(json["quality"]["frames_in"], 5);
  EXPECT_EQ(json["quality"]["bad_values"], "video.buffers=some (expected 0 and more)");
  const auto full = RunXvrecord({"-y", "--quiet", "--stats", "/dev/full",
                                 "test:size=64x48,seconds=0.2", folder_ / "out.mp4"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "xvrecord: Cannot write the statistics to /dev/full.\n");
}

}  // namespace
}  // namespace xv::test
