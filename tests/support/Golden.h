// Reference images kept in tests/data: a rendered bitmap must match its PNG, exactly or, where
// text is drawn, loosely enough that another version of the face still passes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ravelin/framework/Graphics.h"

namespace ravelin::test {

// Compares Image with tests/data/<Name>. With RAVELIN_UPDATE_GOLDEN=1 in the environment the
// file is (re)written from Image instead, which is how the references were made.
::testing::AssertionResult MatchesGolden(const TBitmap& Image, const std::string& Name);

// The box around the pixels of colour Ink inside Area; empty when there are none.
TRect InkBox(const TBitmap& Image, const TRect& Area, TColor Ink = clBlack);

struct TextArea {
  std::string Name;
  TRect Area;
};

// The same for an image with text in some areas: outside them every pixel must match; inside each
// both images must show ink of colour Ink, and the box around it must start within 2 pixels of the
// reference's, be as high within 2 pixels and as wide within a fifth.
::testing::AssertionResult MatchesTextLayout(const TBitmap& Image, const std::string& Name,
                                             const std::vector<TextArea>& Areas,
                                             TColor Ink = clBlack);

}  // namespace ravelin::test
