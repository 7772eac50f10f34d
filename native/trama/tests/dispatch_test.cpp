// Admission and routing of page calls.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge_fixture.hpp"
#include "bridge/page_call.hpp"

namespace bridge_test {
namespace {

// Answers with what it saw of the call; "throw" throws, "twice" answers twice, "silent" takes
// the call and never answers.
class Probe final : public trama::Plugin {
 public:
  // Routing strips the "plugin:probe|" prefix, so invoke.command holds only "echo", "throw" and so
  // on.
  Probe() : Plugin("probe") {}
  // An unknown command returns false, so dispatch can answer "not found". "silent" takes the call
  // without answering, which leaves the answer to the call being dropped. "entries" reports how
  // many access-list entries admitted the call.
  bool invoke(trama::Invoke& invoke) override {
    if (invoke.command == "throw") throw std::runtime_error("probe failed: disk on fire");
    if (invoke.command == "twice") {
      invoke.resolve("first");
      invoke.resolve("second");
      return true;
    }
    if (invoke.command == "silent") return true;
    if (invoke.command != "echo" && invoke.command != "echo_twice") return false;
    invoke.resolve({{"command", invoke.command}, {"entries", invoke.admitting.size()}});
    return true;
  }
};

// Grants each listed key once to the main window, and "plugin:probe|echo_twice" twice, so that
// echo_twice sees two admitting entries. The grant for "hello" is consulted only when app_manifest
// is true. "explode" has no grant, so with a manifest it is refused before the handler can throw.
Bridge::Setup probe_setup(bool app_manifest = false) {
  Bridge::Setup setup;
  const trama::CommandGrant grant = main_window_grant();
  for (const char* key : {"plugin:probe|echo", "plugin:probe|throw", "plugin:probe|twice",
                          "plugin:probe|silent", "plugin:probe|unknown", "plugin:opener|open_url",
                          "plugin:app|name", "plugin:app|trama_version", "hello"})
    setup.allowed[key] = {grant};
  setup.allowed["plugin:probe|echo_twice"] = {grant, grant};
  setup.app_manifest = app_manifest;
  setup.plugins.push_back(std::make_unique<Probe>());
  // The application handler's "hello" reports the number of admitting entries. That is 0 when the
  // list is not consulted, and 1 under an app manifest.
  setup.handler = [](trama::Invoke& invoke) {
    if (invoke.command == "hello") {
      invoke.resolve({{"hi", invoke.admitting.size()}});
      return true;
    }
    if (invoke.command == "explode") throw std::runtime_error("handler failed");
    return false;
  };
  return setup;
}

TEST(Dispatch, AdmitsRoutesAndRefusesWithTheTextsOfTheAccessList) {
  Bridge bridge(probe_setup());
  const std::string page = "trama://localhost/index.html";
  struct Case {
    std::string key;
    std::string window;
    std::string document_url;
    std::string webview_url;
    std::string answer;
  };
  const Case cases[] = {
      // Admitted, with every applying entry handed to the plugin.
      {"plugin:probe|echo", "main", page, page, R"(ok:{"command":"echo","entries":1})"},
      {"plugin:probe|echo_twice", "main", page, page, R"(ok:{"command":"echo_twice","entries":2})"},
      {"plugin:probe|echo", "main", "trama://localhost", "trama://localhost/", R"(ok:{"command":"echo","entries":1})"},
      // Not in the list, another window, a page of another origin.
      {"plugin:probe|other", "main", page, page, "error:Command plugin:probe|other not allowed by ACL"},
      {"plugin:probe|echo", "tools", page, page, "error:Command plugin:probe|echo not allowed by ACL"},
      {"plugin:probe|echo", "Main", page, page, "error:Command plugin:probe|echo not allowed by ACL"},
      {"plugin:probe|echo", "main", "https://example.org/", page, "error:Command plugin:probe|echo not allowed by ACL"},
      {"plugin:probe|echo", "main", page, "https://example.org/", "error:Command plugin:probe|echo not allowed by ACL"},
      {"plugin:probe|echo", "main", "trama://localhost.example.org/", "trama://localhost.example.org/",
       "error:Command plugin:probe|echo not allowed by ACL"},
      {"plugin:probe|echo", "main", "about:blank", page, "error:Command plugin:probe|echo not allowed by ACL"},
      // The channel fetch is always admitted; trama serves no channel data.
      {"plugin:__TRAMA_CHANNEL__|fetch", "tools", "https://example.org/", "https://example.org/",
       "error:Command fetch not found"},
      // Admitted, but nobody takes it: named without the plugin part.
      {"plugin:opener|open_url", "main", page, page, "error:Command open_url not found"},
      {"plugin:probe|unknown", "main", page, page, "error:Command unknown not found"},
      // The framework's own plugins.
      {"plugin:app|name", "main", page, page, R"(ok:"Probe")"},
      {"plugin:app|trama_version", "main", page, page, R"(ok:"0.1.0")"},
      // A command that throws is answered with its text; one answered twice, once.
      {"plugin:probe|throw", "main", page, page, "error:probe failed: disk on fire"},
      {"plugin:probe|twice", "main", page, page, R"(ok:"first")"},
      // Taken but never answered: answered all the same when the call is dropped.
      {"plugin:probe|silent", "main", page, page, "error:the command ended without giving an answer"},
      // Application commands are never tested against the list (there is no app manifest).
      {"hello", "tools", "https://example.org/", page, R"(ok:{"hi":0})"},
      {"Hello", "main", page, page, "error:Command Hello not found"},
      {"explode", "main", page, page, "error:handler failed"},
  };
  // Fields not named in the initializer keep Call's defaults: empty arguments, no body and no
  // headers.
  for (const Case& c : cases)
    EXPECT_EQ(bridge.call({.key = c.key, .window = c.window, .document_url = c.document_url,
                           .webview_url = c.webview_url}),
              c.answer)
        << c.key << " from " << c.window << " at " << c.document_url << " in " << c.webview_url;
}

// With an app manifest, "hello" from main is admitted by its one entry (hi:1) and refused from
// tools. "explode" has no entry, so it is refused before the handler runs.
TEST(Dispatch, WithAnApplicationManifestApplicationCommandsNeedAnEntryToo) {
  Bridge bridge(probe_setup(true));
  EXPECT_EQ(bridge.call({.key = "hello"}), R"(ok:{"hi":1})");
  EXPECT_EQ(bridge.call({.key = "hello", .window = "tools"}), "error:Command hello not allowed by ACL");
  EXPECT_EQ(bridge.call({.key = "explode"}), "error:Command explode not allowed by ACL");
}

// The run's bridge key is 32 lowercase hex characters. A call with another key gets no reply at
// all. stderr gets exactly one line, which shows the run's key only as its first four characters
// plus "..." and shows the received key in full.
TEST(Dispatch, AWrongBridgeKeyIsNeverAnsweredAndNamesBothKeysOnStandardErrorWithoutDisclosingTheRunsKey) {
  Bridge bridge(probe_setup());
  EXPECT_EQ(bridge.app->bridge_key().size(), 32u);
  EXPECT_EQ(bridge.app->bridge_key().find_first_not_of("0123456789abcdef"), std::string::npos);
  Answers answers;
  testing::internal::CaptureStderr();
  {
    // The PageCall is destroyed at the end of the block, before replies is checked, so even the
    // answer given when a call is dropped would have arrived by then.
    trama::PageCall page;
    page.bridge_key = "0123456789abcdef0123456789abcdef";
    page.document_url = page.webview_url = "trama://localhost/";
    page.invoke.key = "plugin:probe|echo";
    page.invoke.window = bridge.app->runtime().find_window("main");
    page.invoke.webview_label = "main";
    page.invoke.set_responder(answers.responder());
    trama::dispatch_page_call(*bridge.app, std::move(page));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answers.replies.empty());
  EXPECT_NE(err.find("\"" + bridge.app->bridge_key().substr(0, 4) + "...\""), std::string::npos) << err;
  EXPECT_EQ(err.find(bridge.app->bridge_key()), std::string::npos) << err;
  EXPECT_NE(err.find("\"0123456789abcdef0123456789abcdef\""), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

  // A forged key cannot write lines or terminal controls into the log.
  testing::internal::CaptureStderr();
  {
    trama::PageCall page;
    // A forged key with a newline, an escape sequence, a quote and 100 'k's. It is logged with
    // control bytes and quotes written as \xNN and is shortened with "...", so the log stays one
    // line with no raw escape byte.
    page.bridge_key = "x\n\x1b[2Jfake line\"" + std::string(100, 'k');
    page.document_url = page.webview_url = "trama://localhost/";
    page.invoke.key = "plugin:probe|echo";
    page.invoke.set_responder(answers.responder());
    trama::dispatch_page_call(*bridge.app, std::move(page));
  }
  const std::string forged = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answers.replies.empty());
  EXPECT_EQ(std::count(forged.begin(), forged.end(), '\n'), 1) << forged;
  EXPECT_EQ(forged.find('\x1b'), std::string::npos) << forged;
  EXPECT_NE(forged.find("received \"x\\x0a\\x1b[2Jfake line\\x22kk"), std::string::npos) << forged;
  EXPECT_NE(forged.find("k...\")"), std::string::npos) << forged;
}

// What the page sent is read only once the call is admitted: a call that no entry admits is
// answered with the access list's text whatever it carries, and its arguments are never read.
TEST(Dispatch, AdmissionComesBeforeTheArgumentsAreRead) {
  Bridge bridge(probe_setup());
  const std::string page = "trama://localhost/index.html";
  // 33 << 20 = 34603008 bytes, just over the limit of 33554432 (32 << 20). Once admitted it is
  // refused for its size without being parsed.
  const std::string too_long(std::size_t{33} << 20, ' ');
  struct Case {
    std::string key;
    std::string window;
    std::string document;
    std::string args;
    std::string answer;
  };
  const Case cases[] = {
      {"plugin:probe|other", "main", page, "{", "error:Command plugin:probe|other not allowed by ACL"},
      {"plugin:probe|other", "main", page, too_long, "error:Command plugin:probe|other not allowed by ACL"},
      {"plugin:probe|echo", "tools", page, "{", "error:Command plugin:probe|echo not allowed by ACL"},
      {"plugin:probe|echo", "main", "about:blank", too_long, "error:Command plugin:probe|echo not allowed by ACL"},
      // Admitted: now the arguments are read, and refused for what they are.
      {"plugin:probe|echo", "main", page, "{", "error:the arguments are no valid JSON"},
      {"plugin:probe|echo", "main", page, too_long,
       "error:the arguments' JSON text is too large: 34603008 bytes, at most 33554432"},
      {"plugin:probe|echo", "main", page, "{\"a\":1}", R"(ok:{"command":"echo","entries":1})"},
      // Application commands are not tested against the list; their arguments are read all the same.
      {"hello", "tools", "https://example.org/", "{", "error:the arguments are no valid JSON"},
  };
  // Each case turns a raw message into a PageCall and passes a reader that counts how often it
  // runs. The reader must run 0 times for a refused call and once otherwise. A window that does
  // not exist yet, such as "tools", is opened on the fake runtime so the call has a window.
  for (const Case& c : cases) {
    trama::PageCallMessage message;
    message.key = c.key;
    message.bridge_key = bridge.app->bridge_key();
    message.document_url = c.document;
    message.webview_url = page;
    message.args_text = c.args;
    message.headers_text = "{}";
    Answers answers;
    int reads = 0;
    {
      trama::PageCall call = trama::page_call_of(message);
      call.invoke.window = bridge.app->runtime().find_window(c.window);
      if (!call.invoke.window) call.invoke.window = bridge.runtime->open(*bridge.app, c.window);
      call.invoke.webview_label = c.window;
      call.invoke.set_responder(answers.responder());
      // Dispatch calls this reader only after admission. That is why "{" or an oversized text
      // never produces a JSON error for a refused call.
      trama::dispatch_page_call(*bridge.app, std::move(call), [&](trama::Invoke& invoke) {
        ++reads;
        return trama::read_call_arguments(message, invoke);
      });
    }
    // Refusal is recognised from the answer text, and that decides the expected read count.
    const bool refused = c.answer.find("not allowed by ACL") != std::string::npos;
    EXPECT_EQ(describe(answers.first()), c.answer) << c.key << " from " << c.window << " at " << c.document;
    EXPECT_EQ(reads, refused ? 0 : 1) << c.key << " from " << c.window << " at " << c.document;
  }

  // A wrong bridge key: neither answered nor read.
  trama::PageCallMessage message;
  // A wrong bridge key stops the call before both admission and reading: the reader never runs and
  // nothing is answered.
  message.key = "plugin:probe|echo";
  message.bridge_key = "0123456789abcdef0123456789abcdef";
  message.document_url = message.webview_url = page;
  message.args_text = "{";
  Answers answers;
  int reads = 0;
  testing::internal::CaptureStderr();
  {
    trama::PageCall call = trama::page_call_of(message);
    call.invoke.window = bridge.app->runtime().find_window("main");
    call.invoke.webview_label = "main";
    call.invoke.set_responder(answers.responder());
    trama::dispatch_page_call(*bridge.app, std::move(call), [&](trama::Invoke&) {
      ++reads;
      return trama::Result<void>{};
    });
  }
  // The log line is discarded here; the test only checks that nothing was read or answered.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answers.replies.empty());
  EXPECT_EQ(reads, 0);
}

// Copies of an Invoke share one answer. The copy's reject is delivered; the original's later
// resolve is dropped, and answered() is then true on the original as well. The rejected text
// arrives as a JSON string, "\"refused\"".
TEST(Invoke, EveryCopySharesOneAnswer) {
  int delivered = 0;
  std::string last;
  trama::Invoke invoke;
  invoke.set_responder([&](trama::Reply reply) {
    ++delivered;
    last = reply.value.dump();
  });
  trama::Invoke copy = invoke;
  EXPECT_FALSE(copy.answered());
  copy.reject("refused");
  invoke.resolve(42);
  EXPECT_TRUE(invoke.answered());
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(last, "\"refused\"");
}

}  // namespace
}  // namespace bridge_test
