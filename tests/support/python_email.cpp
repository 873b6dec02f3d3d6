/*
 * Writes the message to a temporary file, runs a Python reader script over it through a pipe, and
 * turns each output line (a key, a space, a base64 value) into a multimap entry. All and One then
 * look values up by key. If python3 cannot start or exits non-zero, the test is marked failed and
 * an empty reading comes back.
 */
#include "support/python_email.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "mail/base64.h"
#include "support/test_support.h"

std::vector<std::string> PythonReading::All(const std::string& key) const {
  std::vector<std::string> out;
  auto range = items.equal_range(key);
  // A multimap keeps equal keys in insertion order, so this returns the values in the order Python
  // printed them.
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}

std::string PythonReading::One(const std::string& key) const {
  auto it = items.find(key);
  return it == items.end() ? "" : it->second;
}

PythonReading ReadWithPython(const std::string& message_text) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "message.eml", message_text);
  std::string command =
      "/usr/bin/python3 " PW_SUPPORT_DIR "/python_email_reader.py '" + (dir / "message.eml") + "' 2>&1";
  PythonReading reading;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot start " << command;
    return reading;
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  if (status != 0) {
    ADD_FAILURE() << "python3 failed (" << status << "):\n" << output;
    return reading;
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    size_t space = line.find(' ');
    if (space == std::string::npos) {
      ADD_FAILURE() << "unexpected python output: " << line;
      continue;
    }
    // Base64 values let a value with line feeds or any bytes still fit on one output line.
    reading.items.emplace(line.substr(0, space), mail::Base64DecodeStr(line.substr(space + 1)));
  }
  return reading;
}
