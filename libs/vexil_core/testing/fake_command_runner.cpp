#include "vexil_core/testing/fake_command_runner.h"

namespace vexil_core::testing {

FakeCommandRunner::Answer FakeCommandRunner::answering(std::string stdout_text) {
  return [stdout_text](const Call&) -> Result<process::CommandOutput, process::CommandError> {
    return process::CommandOutput{0, stdout_text};
  };
}

FakeCommandRunner::Answer FakeCommandRunner::not_available() {
  return [](const Call& call) -> Result<process::CommandOutput, process::CommandError> {
    return Err{process::CommandError{process::CommandError::Kind::NotAvailable,
                                     call.program + " is not available on Linux"}};
  };
}

void FakeCommandRunner::set_answer(Answer answer) {
  std::lock_guard lock(mu_);
  answer_ = std::move(answer);
}

std::vector<FakeCommandRunner::Call> FakeCommandRunner::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

void FakeCommandRunner::clear() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

Result<process::CommandOutput, process::CommandError> FakeCommandRunner::run(
    std::string_view program, const std::vector<std::string>& args) {
  Call call{std::string(program), args};
  Answer answer;
  {
    std::lock_guard lock(mu_);
    calls_.push_back(call);
    answer = answer_;
  }
  if (!answer) return process::CommandOutput{0, {}};
  return answer(call);
}

std::string to_string(const FakeCommandRunner::Call& call) {
  std::string s = call.program;
  for (const std::string& a : call.args) s += " " + a;
  return s;
}

}  // namespace vexil_core::testing
