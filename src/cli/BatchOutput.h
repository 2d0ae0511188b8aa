// What `addrix-cli batch` shows: its progress, on a terminal redrawn in place
// and otherwise as one event a line (or as JSON objects), the summary table
// at the end, and the CSV report.
#pragma once

#include "cli/BatchRun.h"

#include <functional>
#include <memory>
#include <ostream>

enum class ProgressStyle {
    Terminal,  // finished devices scroll by; the running ones are redrawn below them
    Lines,     // one plain line per event
    Json,      // one JSON object per finished device (see JsonOutput.h)
};
// `stopSignal` tells the signal that cancelled the batch (0: none), for the
// exit status of cancelled devices.
std::unique_ptr<BatchProgress> MakeProgress(ProgressStyle style, std::ostream& out, std::function<int()> stopSignal);

// One row per device and a line of totals.
void WriteSummary(std::ostream& out, const std::vector<DeviceState>& devices);

// line,serial,address,label,outcome,seconds,exit with a header line, one row
// per finished device in list order; the outcome as OutcomeName, `signal`
// for the status of cancelled devices.
void WriteReport(std::ostream& out, const std::vector<DeviceState>& devices, int signal);

// The CSV report at a path, whole at every moment: each version is written
// in full to a file beside it and renamed over it, so that a batch killed at
// any point leaves the rows of every device that had finished, and the file
// at the path is never empty or half written.
class ReportFile {
public:
    explicit ReportFile(std::string path);
    // Replaces the report with one of the finished devices; false when it
    // could not be written (the last whole version stays).
    bool Write(const std::vector<DeviceState>& devices, int signal);

private:
    std::string path_;
    std::string partialPath_;
};

// `inner`, and the report rewritten each time a device finishes; `ok`
// becomes false once a version could not be written.
std::unique_ptr<BatchProgress> WithReport(std::unique_ptr<BatchProgress> inner, ReportFile& report,
                                          std::function<int()> stopSignal, bool& ok);
