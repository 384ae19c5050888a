#pragma once
// GoogleTest assertion for whole buffers that names every cell that differs.

#include <string>

#include <gtest/gtest.h>

#include "term/buffer.hpp"
#include "term/cell.hpp"
#include "term/style.hpp"

namespace tickerloom::test {

// "reset", "idx(8)" or "rgb(20,20,28)".
std::string describe(const term::Color& color);
// Symbol, colours, attributes and width of a cell, for failure messages.
std::string describe(const term::Cell& cell);
// The rows of a buffer as quoted text, one per line.
std::string describe_lines(const term::Buffer& buffer);

// Predicate-formatter: success when the buffers are equal; otherwise the message lists
// every differing cell (position, expected and actual symbol and style) and both texts.
::testing::AssertionResult BuffersEqual(const char* expected_expr, const char* actual_expr,
                                        const term::Buffer& expected, const term::Buffer& actual);

}  // namespace tickerloom::test

// Expects two buffers to be equal cell by cell.
#define EXPECT_BUFFER_EQ(expected, actual) EXPECT_PRED_FORMAT2(::tickerloom::test::BuffersEqual, expected, actual)
// Asserts two buffers to be equal cell by cell.
#define ASSERT_BUFFER_EQ(expected, actual) ASSERT_PRED_FORMAT2(::tickerloom::test::BuffersEqual, expected, actual)
