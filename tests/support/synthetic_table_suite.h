#pragma once

#include <gtest/gtest.h>

#include <string>

#include "conversion_run.h"
#include "synthetic_table.h"
#include "text_shell.h"

namespace tembrix::testing {

// A test suite whose tests share one synthetic table, made once per suite.
class SyntheticTableSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { prepared_ = new PreparedTable(MakeSyntheticRecords()); }
    static void TearDownTestSuite() {
        delete prepared_;
        prepared_ = nullptr;
    }

    static inline PreparedTable* prepared_ = nullptr;
};

// Tests that run the converter on the suite's synthetic table, a TextShell
// for its host; each test has a shell and converter of its own.
class SyntheticRunSuite : public SyntheticTableSuite {
  protected:
    // One run of text as the clipboard, with the shell's other settings as
    // the test left them; the messages and writes of earlier runs are
    // cleared first. Expects one message and returns it.
    std::string RunOnce(const std::string& text) {
        shell_.clipboard = text;
        shell_.messages.clear();
        shell_.writes = 0;
        converter_.RunConversion(shell_);
        EXPECT_EQ(shell_.messages.size(), 1u);
        return shell_.messages.empty() ? "" : shell_.messages.back();
    }
    // What the last run handed over, "" when it wrote nothing.
    std::string Output() const { return shell_.writes == 1 ? *shell_.clipboard : ""; }

    TextShell shell_;
    VoiceConverter converter_{prepared_->table()};
};

}  // namespace tembrix::testing
