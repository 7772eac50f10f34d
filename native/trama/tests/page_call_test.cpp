// Reading a page call as the bridge's transport delivers it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "bridge/page_call.hpp"

namespace {

using namespace std::string_literals;

// A memory file with the bytes, positioned in the middle; sealed against change when asked.
int memory_file(const std::string& bytes, bool seal) {
  // The sealing flag is what lets F_ADD_SEALS succeed below, and close-on-exec keeps the
  // descriptor out of programs the test process starts.
  const int fd = memfd_create("body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  if (seal) {
    // With shrink, grow and write all sealed, the body can no longer change under the reader,
    // which is the one kind of body the read accepts.
    EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
  }
  // The offset is left mid-file so that a reader starting at the current position would miss the
  // front: the 9 bytes used below give offset 9 / 2 = 4, cutting off "raw\0". The whole-body
  // expectation therefore shows the read ignores the position.
  lseek(fd, static_cast<off_t>(bytes.size() / 2), SEEK_SET);
  return fd;
}

// Only the argument and header texts vary between tests; the envelope fields stay fixed so each
// test can compare them against these values.
trama::PageCallMessage message(std::string_view args, std::string_view headers = "{}") {
  trama::PageCallMessage m;
  m.key = "plugin:fs|write_text_file";
  m.bridge_key = "k";
  m.document_url = "trama://localhost/index.html";
  m.main_frame = false;
  m.webview_url = "trama://localhost/";
  m.args_text = args;
  m.headers_text = headers;
  return m;
}

// The call as the dispatch admits it, then its arguments as the command reads them.
trama::Result<trama::PageCall> read_page_call(const trama::PageCallMessage& m) {
  // page_call_of takes only the envelope, and read_call_arguments then fills call.invoke from the
  // same message; a failed read returns its error in place of the call.
  trama::PageCall call = trama::page_call_of(m);
  if (auto read = trama::read_call_arguments(m, call.invoke); !read) return read.error();
  return call;
}

TEST(ReadPageCall, TakesTheTextsArgumentsAndHeadersAsSent) {
  auto read = read_page_call(
      message(R"({"path":"/a b","n":[1,null]})", R"({"content-type":"text/plain","n":1,"x":null})"));
  ASSERT_TRUE(read) << read.error().message;
  const trama::PageCall& call = read.value();
  EXPECT_EQ(call.bridge_key, "k");
  EXPECT_EQ(call.invoke.key, "plugin:fs|write_text_file");
  EXPECT_EQ(call.document_url, "trama://localhost/index.html");
  EXPECT_EQ(call.webview_url, "trama://localhost/");
  EXPECT_FALSE(call.main_frame);
  EXPECT_EQ(call.invoke.args, nlohmann::json::parse(R"({"path":"/a b","n":[1,null]})"));
  // No descriptor was given, so the invoke carries no body.
  EXPECT_FALSE(call.invoke.body);
  // Only the headers whose values are texts.
  EXPECT_EQ(call.invoke.headers, (std::map<std::string, std::string, std::less<>>{{"content-type", "text/plain"}}));

  // No arguments are an empty object; headers that are no object are none.
  for (const char* headers : {"", "[", "[\"a\"]", "\"text\""}) {
    // Each headers text here is empty, unparsable, an array or a string, so none is an object and
    // all yield empty headers, while the empty argument text still reads as {}.
    auto bare = read_page_call(message("", headers));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare.value().invoke.args, nlohmann::json::object());
    EXPECT_TRUE(bare.value().invoke.headers.empty()) << headers;
  }
}

TEST(ReadPageCall, TheEnvelopeIsTakenWithoutReadingWhatThePageSent) {
  // 40 << 20 is 41,943,040 opening brackets, unbalanced and deeply nested, so any attempt to parse
  // them here would fail or be costly.
  const std::string huge(std::size_t{40} << 20, '[');
  trama::PageCallMessage m = message(huge, huge);
  // A failing body is set too; page_call_of still returns the envelope, so the body is not
  // received at this stage.
  m.body = trama::fail("no descriptor");
  const trama::PageCall call = trama::page_call_of(m);
  EXPECT_EQ(call.invoke.key, "plugin:fs|write_text_file");
  EXPECT_EQ(call.document_url, "trama://localhost/index.html");
  EXPECT_TRUE(call.invoke.args.is_null());
  EXPECT_TRUE(call.invoke.headers.empty());
  EXPECT_FALSE(call.invoke.body);
}

TEST(ReadPageCall, RefusesArgumentsThatAreNoJson) {
  // In order: an unclosed object, a key without a value, a cut-off literal, a string holding a
  // byte that is not valid UTF-8, and a trailing bracket.
  for (const char* args : {"{", "{\"a\":}", "nul", "\"\xff\"", "[1]]"}) {
    auto read = read_page_call(message(args));
    ASSERT_FALSE(read) << args;
    EXPECT_EQ(read.error().message, "the arguments are no valid JSON");
  }
}

TEST(ReadPageCall, ReadsASealedBodyWholeAndRefusesAnyOther) {
  // The s suffix keeps the embedded NUL; a plain literal would stop at "raw", leaving 3 bytes
  // instead of 9.
  const std::string bytes = "raw\0body\xff"s;
  {
    const int fd = memory_file(bytes, true);
    // Arguments are sent alongside the body; the check below shows they stay null when a body
    // comes.
    trama::PageCallMessage m = message("{\"ignored\":1}");
    m.body = fd;
    auto read = read_page_call(m);
    // The descriptor is closed before any check, so the read result must hold the body on its own.
    close(fd);
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_TRUE(read.value().invoke.body);
    EXPECT_EQ(std::string(read.value().invoke.body->begin(), read.value().invoke.body->end()), bytes);
    EXPECT_TRUE(read.value().invoke.args.is_null());
  }
  {
    // The same bytes unsealed are refused, with the reason placed after the common "could not be
    // received" prefix.
    const int fd = memory_file(bytes, false);
    trama::PageCallMessage m = message("");
    m.body = fd;
    auto read = read_page_call(m);
    close(fd);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "the request body could not be received: the request body is not sealed");
  }
  {
    trama::PageCallMessage m = message("");
    // A failed descriptor passes its own text through after the same prefix.
    m.body = trama::fail("no descriptor");
    auto read = read_page_call(m);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "the request body could not be received: no descriptor");
  }
}

}  // namespace
