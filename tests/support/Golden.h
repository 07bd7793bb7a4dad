// Reference images kept in tests/data: a rendered bitmap must match its PNG exactly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ravelin/framework/Graphics.h"

namespace ravelin::test {

// Compares Image with tests/data/<Name>. With RAVELIN_UPDATE_GOLDEN=1 in the environment the
// file is (re)written from Image instead, which is how the references were made.
::testing::AssertionResult MatchesGolden(const TBitmap& Image, const std::string& Name);

}  // namespace ravelin::test
