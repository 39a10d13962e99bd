#pragma once
// The one-line report shown in the message line once a drawing has been
// read: how many entities it holds, and what of the file was left out.

#include <cstddef>
#include <string>
#include <vector>

namespace report {

// "NAME: N entities", followed where they are not zero by
// "; K not drawn (KIND, KIND)", "; M invalid" and "; P image files not
// found" (texts in Texts.h). The parenthesis is left out when no kind is
// named. `name` is UTF-8.
std::string loadReport(const std::string& name, std::size_t entities, std::size_t notDrawn,
                       const std::vector<std::string>& notDrawnKinds, std::size_t invalid,
                       std::size_t imagesMissing = 0);

}  // namespace report
