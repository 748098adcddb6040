#include <gmock/gmock.h>
#include <sys/stat.h>

#include <csignal>

#include <nlohmann/json.hpp>

#include "support/peer_process.h"
#include "support/recorded_pictures.h"

namespace xv::test {
namespace {

using testing::HasSubstr;

const std::string kProgram = XVRECORD;
const std::string kClip = BUNNY;

TEST(Xvrecord, RecordsTheBundledClip) {
  TemporaryFolder folder;
  const std::string output = folder / "out.mp4";
  const auto run =
      RunProgram({kProgram, "-a", "video::codec=libx264 video::preset=ultrafast", kClip, output});
  ASSERT_EQ(run.status, 0) << run.err;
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
TEST(Xvrecord, VariableFrameRateKeepsEachPicturesTime) {
  TemporaryFolder folder;
  const auto kept = [](int n) { return n % 3 == 0 || n % 7 == 0 || n == 99; };
  const std::string filter =
      "geq=lum='40+5*mod(N,32)':cb=128:cr=128,select='not(mod(n,3))+not(mod(n,7))+eq(n,99)'";
  const auto made =
      RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                  "color=size=64x48:rate=25:duration=4", "-f", "lavfi", "-i", "sine=duration=4",
                  "-vf", filter, "-vsync", "vfr", "-c:v", "ffv1", folder / "vfr.mkv"});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto run = RunProgram({kProgram, "--quiet", "-a", "video::codec=mpeg4 video::b=4M",
                               folder / "vfr.mkv", folder / "out.mov"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ProbedFile file = Probe(folder / "out.mov");
  const std::vector<std::uint8_t>& levels = file.Pictures().lumaMeans;
  ASSERT_EQ(levels.size(), 100u);
  for (int tick = 0, shown = 0; tick < 100; ++tick) {
    if (kept(tick)) shown = tick;
    EXPECT_NEAR(levels[static_cast<std::size_t>(tick)], 40 + 5 * (shown % 32), 2) << tick;
  }
  EXPECT_NEAR(file.Sound().seconds, 4.0, 0.05);
}

TEST(Xvrecord, TestInputInEveryLayoutGivesTheSamePicture) {
  TemporaryFolder folder;
  // Rows of vectors, and rows that end within one.
  for (const std::string size : {"320x240", "722x576"}) {
    std::vector<int> levels;
    for (const char* layout :
         {"UYVY", "HDYC", "YUY2", "NV12", "I420", "YV12", "RGB24", "RGB32", "ARGB32", "v210"}) {
      const std::string output = folder / "out.mp4";
      const auto run = RunProgram({kProgram, "-y", "--quiet", "--input-format", layout, "-a",
                                   "video::codec=mpeg4 video::b=8M",
                                   "test:size=" + size + ",seconds=0.2,channels=0", output});
      ASSERT_EQ(run.status, 0) << layout << size << run.err;
      levels.push_back(Probe(output).Pictures().lumaMeans.at(0));
    }
    for (const int level : levels) EXPECT_NEAR(level, levels[0], 2) << size;
  }
}

TEST(Xvrecord, StatisticsAreJson) {
  TemporaryFolder folder;
  const auto run = RunProgram({kProgram, "--stats", "-", "-a", "video::codec=mpeg4",
                               "test:size=320x240,seconds=1", folder / "out.mov"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["frames_in"], 25);
  EXPECT_EQ(json["streams"].size(), 2u);
  EXPECT_EQ(json["streams"][0]["packets"], 25);
  EXPECT_EQ(json["quality"]["drops"], 0);
  EXPECT_EQ(json["quality"]["frames_in"], 25);
}

TEST(Xvrecord, ASignalStopsAndASecondOneEndsAtOnce) {
  TemporaryFolder folder;
  const std::string output = folder / "out.mp4";
  const auto isWritten = [&] {
    std::error_code error;
    return std::filesystem::file_size(output, error) > 0 && !error;
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    std::filesystem::remove(output);
    PeerProcess told({kProgram, "--realtime", "test:size=320x240,seconds=600", output},
                     folder / "log");
    ASSERT_TRUE(Eventually(10, isWritten));
    told.Send(signal);
    ASSERT_TRUE(told.WaitForEnd(10));
    EXPECT_EQ(told.ExitStatus(), 0) << signal;
    EXPECT_GT(Probe(output).Pictures().frames, 0) << signal;
    EXPECT_EQ(Probe(output).Pictures().errors, 0) << signal;
  }

  // The recording waits for a source that has stopped to send.
  const std::string input = folder / "in.ts";
  const std::string fifo = folder / "fifo";
  const std::string sent = folder / "sent";
  ASSERT_EQ(RunProgram({kProgram, "test:size=320x240,seconds=30", input}).status, 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PeerProcess source(
      {"sh", "-c", "exec >" + fifo + "; cat " + input + "; touch " + sent + "; exec sleep 60"},
      folder / "source");
  PeerProcess stuck({kProgram, "-y", fifo, output}, folder / "log");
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
TEST(Xvrecord, ASecondSignalClosesTheFileOfAnEncoderThatHasMuchToDo) {
  TemporaryFolder folder;
  const std::string output = folder / "slow.mp4";
  PeerProcess slow({kProgram, "-y", "-a",
                    "video::codec=libx264 video::preset=placebo video::rc-lookahead=10 "
                    "video::x264opts=threads=1 video.buffers=200",
                    "test:size=1280x720,seconds=30", output},
                   folder / "log");
  EXPECT_FALSE(slow.WaitForEnd(4));
  slow.Send(SIGINT);
  EXPECT_FALSE(slow.WaitForEnd(0.3));
  slow.Send(SIGINT);
  ASSERT_TRUE(slow.WaitForEnd(8));
  EXPECT_EQ(slow.ExitStatus(), 128 + SIGINT);
  EXPECT_GT(Probe(output).Pictures().frames, 0);
}

TEST(Xvrecord, FailuresAreSentencesWithAStatus) {
  TemporaryFolder folder;
  const std::string out = folder / "out.mp4";
  const auto failed = [](const std::string& input, const std::string& output, auto... words) {
    const auto run = RunProgram({kProgram, input, output});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, testing::AllOf(HasSubstr(words)...));
  };
  failed(folder / "missing.mp4", out, "No such file");
  failed("test:seconds=1", folder / "no/such/out.mp4", "0x80004005", "output", "0x80070002");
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
  for (std::vector<std::string> words : wrong) {
    words.insert(words.begin(), kProgram);
    const auto run = RunProgram(words);
    EXPECT_EQ(run.status, 2) << words[1] << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(RunProgram({kProgram, "--help"}).status, 0);
  EXPECT_THAT(RunProgram({kProgram, "--version"}).out, HasSubstr("xvrecord 1."));
}

// Ends with the exit status of the command, which sees a terminal and the typed text.
ProgramResult RunOnTerminal(const std::string& command, const std::string& typed) {
  return RunProgram({"sh", "-c", "echo '" + typed + "' | script -qec '" + command + "' /dev/null"});
}

// Neither words, statistics nor FFmpeg's lines show them.
TEST(Xvrecord, PasswordsInUrlsAreNotShown) {
  const std::string query = "?token=s3cr3t&Passphrase='s3cr3t'#end";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-a", "video::codec=flv1", "test:seconds=1",
                                 "rtmp://name:s3cr3t@127.0.0.1:9/live" + query},
        {"http://name:s3@cr3t@127.0.0.1:9/a.mp4" + query, "/dev/null"}}) {
    std::vector<std::string> command = {kProgram, "--stats", "-", "--log-level", "info"};
    command.insert(command.end(), words.begin(), words.end());
    const auto run = RunProgram(command);
    EXPECT_NE(run.status, 0);
    const std::string said = run.out + run.err;
    EXPECT_THAT(said, HasSubstr("://name:***@127.0.0.1:9/"));
    EXPECT_THAT(said, HasSubstr("?token=***&Passphrase='***'#end"));
    EXPECT_THAT(said, testing::Not(HasSubstr("cr3t")));
  }
}

TEST(Xvrecord, NeverWritesOverItsInput) {
  TemporaryFolder folder;
  const std::string clip = folder / "same.mp4";
  std::filesystem::copy_file(kClip, clip);
  std::filesystem::create_symlink(clip, folder / "link.mp4");
  std::filesystem::create_hard_link(clip, folder / "twin.mp4");
  std::filesystem::copy_file(kClip, folder / "a7.mp4");
  const auto refused = [](std::vector<std::string> words) {
    words.insert(words.begin(), {kProgram, "-y"});
    const auto run = RunProgram(words);
    EXPECT_EQ(run.status, 1) << words.back();
    EXPECT_THAT(run.err, HasSubstr("is the input itself")) << words.back();
  };
  for (const char* name : {"same.mp4", "./same.mp4", "link.mp4", "twin.mp4"}) {
    refused({clip, folder / name});
    refused({"-a", "second_encoder='" + folder / name + "'", clip, folder / "new.mp4"});
  }
  refused({clip, "file:" + clip});
  refused({folder / "a7.mp4", folder / "a%d.mp4"});
  refused({"--stats", clip, clip, folder / "new.mp4"});
  EXPECT_EQ(std::filesystem::file_size(clip), std::filesystem::file_size(kClip));
  EXPECT_FALSE(std::filesystem::exists(folder / "new.mp4"));
}

TEST(Xvrecord, AsksBeforeItWritesOverAFile) {
  TemporaryFolder folder;
  const std::string out = folder.Write("out.mp4", "mine");
  const std::string command = kProgram + " -a video::codec=mpeg4 test:size=64x48,seconds=1 " + out;
  const auto run = [&](const std::string& flag) {
    return RunProgram({kProgram, flag, "test:size=64x48,seconds=1", out});
  };
  EXPECT_THAT(run("--quiet").err, HasSubstr("-y writes over it"));
  EXPECT_EQ(run("-n").status, 1);
  const auto no = RunOnTerminal(command, "n");
  EXPECT_EQ(no.status, 1);
  EXPECT_THAT(no.out, testing::AllOf(HasSubstr("Write over it?"), HasSubstr("stays as it is")));
  EXPECT_EQ(folder.Read("out.mp4"), "mine");
  EXPECT_EQ(RunOnTerminal(command, "y").status, 0);
  EXPECT_EQ(Probe(out).Pictures().frames, 25);
  EXPECT_EQ(run("-y").status, 0);
}

TEST(Xvrecord, RecordsAPartAndThroughPipes) {
  TemporaryFolder folder;
  const std::string part = folder / "part.mov";
  const std::string codec = "video::codec=mpeg2video video::b=20M";
  auto run = RunProgram({kProgram, "-ss", "2", "-t", "0:01.5", "-a", codec, kClip, part});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::uint8_t> source = Probe(kClip).Pictures().lumaMeans;
  const ProbedFile recorded = Probe(part);
  ASSERT_EQ(recorded.Pictures().frames, 36);
  EXPECT_NEAR(recorded.Sound().seconds, 1.5, 0.03);
  for (std::size_t i = 0; i < 36; ++i) {
    EXPECT_NEAR(recorded.Pictures().lumaMeans[i], source[48 + i], 1) << i;
  }
  const std::string out = folder / "out.ts";
  run = RunProgram(
      {"sh", "-c",
       "cat " + kClip + " | " + kProgram + " -a 'format=mpegts " + codec + "' - - | cat > " + out});
  EXPECT_THAT(run.err, HasSubstr("-: sent, 6.0"));
  EXPECT_EQ(Probe(out).Pictures().frames, 144);
  EXPECT_EQ(Probe(out).Sound().errors, 0);
  EXPECT_EQ(RunProgram({kProgram, "-ss", "soon", kClip, part}).status, 2);
}

TEST(Xvrecord, RecordsRawPicturesAndDevices) {
  TemporaryFolder folder;
  const std::string raw = folder.Write("a.raw", std::string(64 * 48 * 2 * 20, '\x50'));
  const std::string out = folder / "out.mkv";
  auto run = RunProgram({kProgram, "-f", "rawvideo", "-s", "64x48", "--pixel-format", "uyvy422",
                         "-r", "50", "-i", raw, out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Probe(out).Pictures().frames, 20);
  EXPECT_NEAR(Probe(out).Pictures().next, 0.4, 0.002);
  // One device at a time: FFmpeg's own leaks a frame of a graph with two outputs.
  const auto device = [&](const char* graph) {
    run = RunProgram({kProgram, "-y", "-f", "lavfi", "-t", "1", "-i", graph, out});
    EXPECT_EQ(run.status, 0) << run.err;
    return Probe(out);
  };
  EXPECT_NEAR(device("sine=frequency=500").Sound().seconds, 1, 0.05);
  EXPECT_EQ(device("testsrc=size=64x48:rate=10").Pictures().frames, 10);
  // Stamps of the input give way to a rate that the demuxer does not know.
  run = RunProgram({kProgram, "-y", "-r", "20", out, folder / "fast.mov"});
  EXPECT_NEAR(Probe(folder / "fast.mov").Pictures().next, 0.5, 0.002) << run.err;
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"-f", "nosuch"},
                                                {"--size", "64x48"},
                                                {"-r", "often"},
                                                {"--demuxer-option", "fflags"}}) {
    EXPECT_EQ(RunProgram({kProgram, "-y", wrong[0], wrong[1], out, folder / "x.mov"}).status, 2);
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

TEST(Xvrecord, RecordsAllTracksOfSoundOrTheMappedOnes) {
  TemporaryFolder folder;
  const std::string in = folder / "in.mov";
  ASSERT_EQ(MakeTwoTracks(in).status, 0);
  const auto record = [&](const std::vector<std::string>& map) {
    std::vector<std::string> words = {kProgram, "-y", in, folder / "out.mov"};
    words.insert(words.end(), map.begin(), map.end());
    const auto run = RunProgram(words);
    EXPECT_EQ(run.status, 0) << run.err;
    return Probe(folder / "out.mov");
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
  const auto one = RunProgram({kProgram, in, folder / "one.wav"});
  EXPECT_THAT(one.err, HasSubstr("takes one track of sound"));
  EXPECT_EQ(Probe(folder / "one.wav").Count(AVMEDIA_TYPE_AUDIO), 1);
  for (const char* map : {"a:2", "v:1", "s", "7"}) {
    EXPECT_EQ(RunProgram({kProgram, "-y", "--map", map, in, folder / "x.mov"}).status, 2) << map;
  }
}

TEST(Xvrecord, AHoleInTheInputsSoundIsSilenceInItsPlace) {
  TemporaryFolder folder;
  const auto made = RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                "color=size=64x48:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=r=48000:duration=2,aselect='not(between(t,0.5,1.5))'", "-c:v",
                                "ffv1", "-c:a", "pcm_s16le", folder / "in.mkv"});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto run = RunProgram(
      {kProgram, "--quiet", "-a", "audio::codec=pcm_s16le", folder / "in.mkv", folder / "out.mov"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ProbedStream sound = Probe(folder / "out.mov").Sound();
  std::string bytes;
  for (const ProbedPacket& packet : sound.packets) bytes += packet.bytes;
  const auto isSilent = [&](double from, double to) {
    const auto begin = static_cast<std::size_t>(from * 48000) * 2;
    const auto end = static_cast<std::size_t>(to * 48000) * 2;
    return bytes.substr(begin, end - begin).find_first_not_of('\0') == std::string::npos;
  };
  EXPECT_NEAR(static_cast<double>(bytes.size()) / 96000, 2, 0.05);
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

TEST(Xvrecord, CarriesOnWhatTheInputSaysAboutItself) {
  TemporaryFolder folder;
  const std::string in = folder / "in.mov";
  const std::string out = folder / "out.mov";
  const std::string bt709 =
      "-color_range tv -colorspace bt709 -color_trc bt709 "
      "-color_primaries bt709";
  ASSERT_EQ(MakeTwoTracks(in, bt709 + " -metadata title=\"It's\" -metadata:s:a:0 language=ger "
                                      "-timecode 10:00:00:00")
                .status,
            0);
  const auto tags = [&](const std::vector<std::string>& options) {
    std::vector<std::string> words = {kProgram, "-y", in, out};
    words.insert(words.end(), options.begin(), options.end());
    EXPECT_EQ(RunProgram(words).status, 0);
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
  ASSERT_EQ(RunProgram({kProgram, "-y", in, out, "-a", "video::codec=png"}).status, 0);
  const std::string made = firstPixels(out), wanted = firstPixels(in);
  ASSERT_EQ(made.size(), 192U);
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_NEAR(static_cast<std::uint8_t>(made[i]), static_cast<std::uint8_t>(wanted[i]), 4) << i;
  }
  ASSERT_EQ(RunProgram({kProgram, "-y", "-t", "0.2", kClip, out}).status, 0);
  EXPECT_THAT(TagsOf(out), testing::Not(HasSubstr("timecode")));
}

TEST(Xvrecord, TakesTheAspectThatTheContainerTells) {
  TemporaryFolder folder;
  const std::string in = folder / "in.mkv";
  const std::string out = folder / "out.mov";
  const std::string plain = folder / "plain.nut";
  const auto run = [](const std::vector<std::string>& words) { return RunProgram(words).status; };
  ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=96x64:d=0.2", "-c:v",
                 "ffv1", plain}),
            0);
  ASSERT_EQ(run({"ffmpeg", "-v", "error", "-i", plain, "-c", "copy", "-aspect", "16:9", in}), 0);
  ASSERT_EQ(run({kProgram, in, out, "-a", "video::codec=libx264"}), 0);
  EXPECT_THAT(RunProgram({"ffprobe", "-v", "error", "-show_streams", out}).out,
              HasSubstr("display_aspect_ratio=16:9"));
}

TEST(Xvrecord, ValidatesWithoutWriting) {
  TemporaryFolder folder;
  const std::string out = folder / "out.mov";
  const auto validate = [&](const std::string& attributes, const std::string& target) {
    return RunProgram({kProgram, "--validate", "-a", attributes, kClip, target});
  };
  const std::string good =
      "video::codec=mpeg4 raw_video='" + folder / "raw" + "' second_encoder='" + folder / "b.ts'";
  EXPECT_EQ(validate(good, out).status, 0);
  const auto wrong = validate(good + " video.buffers=some vidoe::b=1", out);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_THAT(wrong.err, testing::AllOf(HasSubstr("video.buffers=some"), HasSubstr("vidoe::b")));
  EXPECT_EQ(validate(good, folder / "no/such/out.mov").status, 1);
  EXPECT_EQ(validate("start_timecode=disabled", folder / "out.unknown").status, 1);
  EXPECT_EQ(validate(good, "udp://127.0.0.1:9").status, 2);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(Xvrecord, TellsTheTerminalInItsWidthAndColour) {
  TemporaryFolder folder;
  const std::string record = kProgram + " -y --realtime -t 1 test:size=64x48 " + folder / "o.mov";
  const auto wide = RunOnTerminal("stty cols 70; exec " + record, "").out;
  EXPECT_THAT(wide, testing::ContainsRegex("\\[#+\\.+\\] [0-9]+% 0.[0-9] s.*ETA 0:0[01]"));
  std::istringstream narrow(RunOnTerminal("stty cols 30; exec " + record, "").out);
  for (std::string line; std::getline(narrow, line, '\r');) {
    if (line.rfind("\033[K0.", 0) == 0) {
      EXPECT_LE(line.size(), 29 + 3u) << line;
    }
  }
  const std::string missing = kProgram + " /missing.mov " + folder / "x.mov";
  EXPECT_THAT(RunOnTerminal("TERM=xterm " + missing, "").out, HasSubstr("\033["));
  EXPECT_THAT(RunOnTerminal("TERM=xterm NO_COLOR=1 " + missing, "").out,
              testing::Not(HasSubstr("\033[")));
  const auto logged = RunProgram({kProgram, "--log-level", "info", "-a", "video::codec=libx264",
                                  "test:size=64x48,seconds=0.1", folder / "y.mov"});
  EXPECT_THAT(logged.err, HasSubstr("[libx264"));
}

TEST(Xvrecord, PropertiesAreReadAndSet) {
  const auto run = RunProgram(
      {kProgram, "--set", "diskspace.min=5G", "--get", "diskspace.min", "--get", "ignore_pts"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "5G\nfalse\n");
}

TEST(Xvrecord, CaptionsSurviveTwoRecordings) {
  TemporaryFolder folder;
  const std::string first = folder / "first.ts";
  const std::string second = folder / "second.mp4";
  auto run = RunProgram({kProgram, "--quiet", "-a", "video::codec=mpeg2video video::bf=2",
                         "test:size=320x240,rate=29.97,seconds=7,captions=on", first});
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunProgram(
      {kProgram, "--quiet", "-a", "video::codec=libx264 video::preset=veryfast", first, second});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& path : {first, second}) {
    const std::string text = CaptionText(path);
    EXPECT_THAT(text, testing::AllOf(HasSubstr("TEST CAPTION 1"), HasSubstr("TEST CAPTION 2"),
                                     HasSubstr("TEST CAPTION 3")))
        << path;
    EXPECT_LT(text.find("CAPTION 1"), text.find("CAPTION 2")) << path;
  }
  const auto scc = RunProgram(
      {"ffmpeg", "-v", "error", "-f", "scc", "-i", folder / "second.scc", "-f", "srt", "-"});
  EXPECT_THAT(scc.out, HasSubstr("TEST CAPTION 2"));
}

TEST(Xvrecord, WarnsOfEachUnusedOptionAndBadValue) {
  TemporaryFolder folder;
  const auto run = RunProgram({kProgram, "--stats", folder / "stats", "-a",
                               "video::codec=mpeg4 video::crfx=7 vidoe::b=1 video.buffers=some",
                               "test:size=320x240,seconds=0.2", folder / "out.mp4"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "xvrecord: nobody took the option vidoe::b (did you mean video::b?)\n"
            "xvrecord: nobody took the option video::crfx\n"
            "xvrecord: not a good value: video.buffers=some (expected 0 and more)\n");
  const auto json = nlohmann::json::parse(folder.Read("stats"));
  EXPECT_EQ(json["quality"]["bad_values"], "video.buffers=some (expected 0 and more)");
  const auto full = RunProgram({kProgram, "-y", "--quiet", "--stats", "/dev/full",
                                "test:size=64x48,seconds=0.2", folder / "out.mp4"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "xvrecord: Cannot write the statistics to /dev/full.\n");
}

}  // namespace
}  // namespace xv::test
