// A test fixture for whole runs of the dialog through the headless backend:
// a fresh folder per test (from TTempFolder) that holds the program file and
// its JWC_TEMP.TXT.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/headless/headless.h"
#include "temp_folder.h"

class DialogFolder : public ::testing::Test {
 protected:
  // `prefix` names the folder, with the test's own name after it.
  explicit DialogFolder(const char* prefix) : prefix_(prefix) {}

  void SetUp() override {
    folder_ = std::make_unique<TTempFolder>(
        prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-");
    dir_ = folder_->Path();
  }
  void TearDown() override { folder_.reset(); }

  std::filesystem::path File() const { return dir_ / "JWC_TEMP.TXT"; }
  void WriteFile(const std::string& bytes) const {
    std::ofstream(File(), std::ios::binary) << bytes;
  }
  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> FolderContents() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  // Runs the dialog with the given script; ExeName is a program in the folder.
  const ui::headless::Result& RunDialog(ui::headless::Script s) {
    s.ExeName = dir_ / "extendtocurve";
    ui::headless::SetScript(s);
    TForm1 form;
    Form1 = &form;
    ui::Application::Run(form);
    Form1 = nullptr;
    exitCode_ = form.ExitCode;
    return ui::headless::LastResult();
  }
  const ui::headless::Result& RunDialog(std::vector<ui::headless::Step> steps) {
    ui::headless::Script s;
    s.Steps = std::move(steps);
    return RunDialog(s);
  }

  std::filesystem::path dir_;
  int exitCode_ = 0;  // the exit status of the last run

 private:
  std::string prefix_;
  std::unique_ptr<TTempFolder> folder_;
};
