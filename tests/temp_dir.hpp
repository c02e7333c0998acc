// A folder of the running test's own, under GoogleTest's temporary folder, so
// that no test writes anywhere else and parallel runs never share a file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace hv::test {

// Makes a new, empty folder named after the running test; the caller owns it.
inline std::filesystem::path make_test_dir() {
  std::string name = "hv";
  if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name += std::string("-") + info->test_suite_name() + "." + info->name();
  }
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == ' '; }, '_');  // parameterised names
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / (name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder " << pattern;
    return {};
  }
  return pattern;
}

// The test's folder, removed with everything in it at the end of the scope, unless
// the test failed: then it stays for a look, and the failure names it.
class TestDir {
 public:
  TestDir() : path_(make_test_dir()) {}
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;
  ~TestDir() {
    if (path_.empty()) return;
    if (::testing::Test::HasFailure()) {
      std::cerr << "kept the test's files in " << path_.string() << "\n";
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace hv::test
