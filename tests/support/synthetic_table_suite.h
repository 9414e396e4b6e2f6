#pragma once

#include <gtest/gtest.h>

#include "synthetic_table.h"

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

}  // namespace tembrix::testing
