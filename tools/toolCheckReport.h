#pragma once
// What `terrain check` found: findings with a severity, the file as the user sees it and the
// line (0 when the finding is about the whole file or about no file).

#include <string>
#include <vector>

struct toolFinding {
  enum Severity { warning, error };
  Severity severity;
  std::string file;  // empty when about no one file
  int line;          // 1 and up; 0 for none
  std::string message;
};

class toolCheckReport {
 public:
  void Error(const std::string& file, int line, const std::string& message) {
    findings_.push_back({toolFinding::error, file, line, message});
  }
  void Warning(const std::string& file, int line, const std::string& message) {
    findings_.push_back({toolFinding::warning, file, line, message});
  }
  const std::vector<toolFinding>& Findings() const { return findings_; }
  int Count(toolFinding::Severity severity) const {
    int count = 0;
    for (const toolFinding& finding : findings_) count += finding.severity == severity ? 1 : 0;
    return count;
  }

 private:
  std::vector<toolFinding> findings_;
};
