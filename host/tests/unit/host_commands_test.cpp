// The six host commands as the page calls them: a bridge message in, the JSON answer or
// the refusal text out, and the lines written to the log.
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace korval::commands {
namespace {

// Each test gets a fresh fixture, so the log and the opened-links list start empty and the offline
// flag starts false.
class HostCommands : public ::testing::Test {
 protected:
  // The answer's JSON text, or "rejected: <text>".
  std::string call(const std::string& message) {
    // invoke gives a Result; an accepted command yields its JSON answer text, so a command that
    // returns nothing reads as "null".
    const auto answer = host.application.invoke(message);
    // Refusals get the "rejected: " prefix so a test can compare an answer and a refusal with one
    // string equality.
    return answer.ok() ? answer.value() : "rejected: " + answer.error();
  }

  // Captures every log line and every address passed to the opener, in call order, through the
  // callbacks HostUnderTest installs.
  testing::HostUnderTest host;
};

// The flag commands take the args object absent or empty alike; only the two set calls write log
// lines, and the reads write none.
TEST_F(HostCommands, OfflineFlagStartsFalseAndFollowsSetOfflineMode) {
  EXPECT_EQ(call(R"({"cmd":"is_offline_mode"})"), "false");
  EXPECT_EQ(call(R"({"cmd":"set_offline_mode","args":{"offline":true}})"), "null");
  EXPECT_EQ(call(R"({"cmd":"is_offline_mode","args":{}})"), "true");
  EXPECT_EQ(call(R"({"cmd":"set_offline_mode","args":{"offline":false}})"), "null");
  EXPECT_EQ(call(R"({"cmd":"is_offline_mode"})"), "false");
  EXPECT_EQ(host.log, (std::vector<std::string>{"Mode offline défini à: true", "Mode offline défini à: false"}));
}

// The flag is set to true and the log cleared first, so a refused call that changed the flag or
// logged anything would show in the last two checks.
TEST_F(HostCommands, BadSetOfflineModeIsRefusedAndLeavesTheFlag) {
  call(R"({"cmd":"set_offline_mode","args":{"offline":true}})");
  host.log.clear();
  // The refusal names the argument and then the cause: here the key is missing.
  EXPECT_EQ(call(R"({"cmd":"set_offline_mode","args":{}})"),
            "rejected: invalid args `offline` for command `set_offline_mode`: "
            "command set_offline_mode missing required key offline");
  // No coercion happens: a string, null or the integer 0 is not accepted as a boolean.
  EXPECT_EQ(call(R"({"cmd":"set_offline_mode","args":{"offline":"false"}})"),
            "rejected: invalid args `offline` for command `set_offline_mode`: "
            "invalid type: string \"false\", expected a boolean");
  EXPECT_EQ(call(R"({"cmd":"set_offline_mode","args":{"offline":null}})"),
            "rejected: invalid args `offline` for command `set_offline_mode`: invalid type: null, expected a boolean");
  EXPECT_EQ(call(R"({"cmd":"set_offline_mode","args":{"offline":0}})"),
            "rejected: invalid args `offline` for command `set_offline_mode`: invalid type: integer `0`, expected a boolean");
  EXPECT_EQ(call(R"({"cmd":"is_offline_mode"})"), "true");
  EXPECT_TRUE(host.log.empty());
}

// An operation may come as an object, where the unknown "extra" field is dropped, or as a
// five-element array in field order; the timestamp reaches the smallest i64.
TEST_F(HostCommands, QueueCommandsAcknowledgeLogAndKeepNothing) {
  EXPECT_EQ(call(R"({"cmd":"enqueue_sync_operation","args":{"operation":
      {"id":"op-1","table_name":"sales","operation":"insert","payload":{"total":1500},"timestamp":1700000000000,
       "extra":"ignored"}}})"),
            "null");
  EXPECT_EQ(call(R"({"cmd":"enqueue_sync_operation","args":{"operation":
      ["op-2","clients","delete",null,-9223372036854775808]}})"),
            "null");
  // Nothing is stored: after two accepted enqueues the pending list is still empty.
  EXPECT_EQ(call(R"({"cmd":"get_pending_operations"})"), "[]");
  // Marking an id that was never enqueued is accepted and only logged.
  EXPECT_EQ(call(R"({"cmd":"mark_operation_processed","args":{"id":"unknown-id"}})"), "null");
  EXPECT_EQ(call(R"({"cmd":"trigger_sync"})"), "null");
  // Each logged operation shows its five fields with the payload as compact JSON; "extra" does not
  // appear.
  EXPECT_EQ(host.log, (std::vector<std::string>{
                          "Opération de synchronisation enregistrée: SyncOperation { id: \"op-1\", table_name: "
                          "\"sales\", operation: \"insert\", payload: {\"total\":1500}, timestamp: 1700000000000 }",
                          "Opération de synchronisation enregistrée: SyncOperation { id: \"op-2\", table_name: "
                          "\"clients\", operation: \"delete\", payload: null, timestamp: -9223372036854775808 }",
                          "Opération marquée comme traitée: unknown-id",
                          "Synchronisation déclenchée",
                      }));
}

// Each case below is spliced into a full enqueue message, and every one must be refused with the
// shared prefix plus its own cause.
TEST_F(HostCommands, MalformedSyncOperationsAreRefusedUnlogged) {
  const std::string prefix = "rejected: invalid args `operation` for command `enqueue_sync_operation`: ";
  const struct {
    const char* operation;
    std::string cause;
  } cases[] = {
      {R"({"id":"a","table_name":"t","operation":"o","payload":1})", "missing field `timestamp`"},
      {R"({"table_name":"t","operation":"o","payload":1,"timestamp":1})", "missing field `id`"},
      {R"({"id":"a","table_name":"t","operation":"o","timestamp":1})", "missing field `payload`"},
      {R"({"id":"a","id":"b","table_name":"t","operation":"o","payload":1,"timestamp":1})", "duplicate field `id`"},
      {R"({"id":"a","table_name":"t","operation":"o","payload":1,"timestamp":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":"a","table_name":"t","operation":"o","payload":1,"timestamp":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"a","table_name":"t","operation":"o","payload":1,"timestamp":"1"})",
       "invalid type: string \"1\", expected i64"},
      {R"({"id":7,"table_name":"t","operation":"o","payload":1,"timestamp":1})",
       "invalid type: integer `7`, expected a string"},
      {R"(["a","t","o",1])", "invalid length 4, expected struct SyncOperation with 5 elements"},
      {R"(["a","t","o",1,2,3])", "invalid length 6, expected fewer elements in array"},
      {R"("op")", "invalid type: string \"op\", expected struct SyncOperation"},
  };
  // The streamed operation text labels which case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(call(std::string(R"({"cmd":"enqueue_sync_operation","args":{"operation":)") + c.operation + "}}"),
              prefix + c.cause)
        << c.operation;
  }
  // An args object without the operation key fails before any field checking.
  EXPECT_EQ(call(R"({"cmd":"enqueue_sync_operation","args":{}})"),
            "rejected: invalid args `operation` for command `enqueue_sync_operation`: "
            "command enqueue_sync_operation missing required key operation");
  EXPECT_EQ(call(R"({"cmd":"mark_operation_processed","args":{"id":12}})"),
            "rejected: invalid args `id` for command `mark_operation_processed`: "
            "invalid type: integer `12`, expected a string");
  // No refused call writes to the log.
  EXPECT_TRUE(host.log.empty());
}

// The repeated-key check covers only the operation's own fields; the payload passes through as
// opaque JSON, repeated keys included.
TEST_F(HostCommands, DuplicateKeysInsideThePayloadAreNotTheOperationsConcern) {
  EXPECT_EQ(call(R"({"cmd":"enqueue_sync_operation","args":{"operation":
      {"id":"a","table_name":"t","operation":"o","payload":{"id":1,"id":2},"timestamp":1}}})"),
            "null");
}

// Refusals come at three levels: unknown command, message that is not an object or has no command
// name, and args that are not an object.
TEST_F(HostCommands, UnknownCommandsAndBrokenMessagesAreRefused) {
  EXPECT_EQ(call(R"({"cmd":"delete_everything"})"), "rejected: command delete_everything not found");
  EXPECT_EQ(call("not json"), "rejected: invalid invoke message: not a JSON object");
  EXPECT_EQ(call(R"({"args":{}})"), "rejected: invalid invoke message: no command name");
  // The arguments must be an object even for a command that takes none.
  EXPECT_EQ(call(R"({"cmd":"trigger_sync","args":[1]})"),
            "rejected: invalid args for command `trigger_sync`: the arguments must be a JSON object");
}

TEST_F(HostCommands, PoisonedLockStopsTheFlagCommandsOnly) {
  // Throwing inside with_lock rethrows to the caller and leaves the state lock poisoned.
  EXPECT_THROW(host.application.state().with_lock([](AppStateData&) -> bool { throw std::runtime_error("boom"); }),
               std::runtime_error);
  const std::string poisoned = "rejected: poisoned lock: another task failed inside";
  // After that, both flag commands are refused with the poisoned text, while the queue commands,
  // which do not use the lock, still answer.
  EXPECT_EQ(call(R"({"cmd":"is_offline_mode"})"), poisoned);
  EXPECT_EQ(call(R"({"cmd":"set_offline_mode","args":{"offline":true}})"), poisoned);
  EXPECT_EQ(call(R"({"cmd":"get_pending_operations"})"), "[]");
  EXPECT_EQ(call(R"({"cmd":"trigger_sync"})"), "null");
  // Only trigger_sync logs, since set_offline_mode is refused before it writes its line.
  EXPECT_EQ(host.log, (std::vector<std::string>{"Synchronisation déclenchée"}));
}

// open_link answers whether the link policy allowed the address, and only allowed addresses reach
// the opener callback.
TEST_F(HostCommands, OpenLinkFollowsTheLinkPolicy) {
  EXPECT_EQ(call(R"({"cmd":"host:open_link","args":{"url":"tel:+2250700000000"}})"), "true");
  EXPECT_EQ(call(R"({"cmd":"host:open_link","args":{"url":"mailto:"}})"), "false");
  EXPECT_EQ(call(R"({"cmd":"host:open_link","args":{"url":"ftp://x.org/f"}})"), "false");
  EXPECT_EQ(host.opened, (std::vector<std::string>{"tel:+2250700000000"}));
}

}  // namespace
}  // namespace korval::commands
