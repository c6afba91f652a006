// SPDX-License-Identifier: Apache-2.0
#include "batch/BatchRunner.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "burst/BurstManifest.h"
#include "burst/InputError.h"
#include "burst/OutputFile.h"
#include "replay/LibraryLog.h"
#include "report/NumberOptions.h"
#include "report/Summary.h"

namespace findsharp::tool {
namespace {

// Results that may wait for their turn, per worker.
constexpr size_t kWaitingPerWorker = 4;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

OrderedJson ErrorDocument(const std::string& command, const std::string& kind,
                          const std::string& message, const std::string& file = "", int line = 0,
                          const std::string& field = "") {
  OrderedJson document = JsonDocumentOf(command, BurstReportSkeleton());
  document["error"] = ErrorJson(kind, FirstLine(message), file, line, field);
  return document;
}

// Rounds to whole seconds and leaves minutes unbounded: 125.4 gives 2:05 and 3600 gives 60:00.
std::string Clock(double seconds) {
  const long long whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof(text), "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace

// The callbacks keep the options pointer and write through it when the command line is parsed, so
// the object must outlive this call. --sweep is registered only for commands that pass sweeps as
// true.
void AddBatchOptions(CLI::App& command, BatchOptions* options, bool sweeps) {
  AddInteger(command, "-j,--jobs", &options->jobs, 1, 1024,
             "replay this many bursts at once, each in its own library handle (default: the "
             "machine's cores)");
  command.add_flag("--jsonl", options->jsonl,
                   "print one JSON object per burst per line (docs/json-schema.md); the summary "
                   "goes to stderr");
  command
      .add_option_function<std::string>(
          "--summary", [options](const std::string& path) { options->summaryFile = path; },
          "also write the summary as a JSON document to this file")
      ->type_name("FILE");
  command
      .add_option(
          "--set", options->sets,
          "what if: replay with this tuning value changed (lamda, rankMode, or focalLength, "
          "offsetH, offsetW, oisflag, mGainX, mGainY, gyroOffsetUs, oisOffsetUs of the "
          "entries the burst's cameras get), through a temporary copy of the tuning file")
      ->type_name("NAME=VALUE");
  command
      .add_option_function<std::string>(
          "--shard", [options](const std::string& text) { options->shard = text; },
          "replay only the Kth of N parts of the bursts, split by their manifests' paths: N "
          "runs with the same paths cover every burst once (findsharp summarize merges them)")
      ->type_name("K/N");
  if (sweeps) {
    command
        .add_option("--sweep", options->sweeps,
                    "what if: replay once for each value FROM, FROM+STEP, ... TO of the tuning "
                    "value (as --set)")
        ->type_name("NAME=FROM:TO:STEP");
  }
}

// True as soon as there is more or less than one path or a batch option is set; the count is
// tested first, so front is never called on an empty list. Otherwise the single path means a batch
// only when it is a folder without a manifest of its own. A path that does not exist gives false.
bool WantsBatch(const BatchOptions& batch) {
  if (batch.paths.size() != 1 || batch.jobs || batch.jsonl || batch.summaryFile || batch.shard ||
      !batch.sets.empty() || !batch.sweeps.empty()) {
    return true;
  }
  std::error_code ignored;
  const std::filesystem::path path(batch.paths.front());
  return std::filesystem::is_directory(path, ignored) &&
         !std::filesystem::exists(path / kDefaultManifestName, ignored);
}

// The set drops bursts that are reached through several of the paths and sorts the rest, so job
// numbers do not depend on the order in which a folder is listed. A file named directly is taken
// whatever its name is, and a folder with its own manifest is one burst and is not searched
// further.
std::vector<std::string> FindBurstManifests(const std::vector<std::string>& paths) {
  std::set<std::string> manifests;
  for (const std::string& given : paths) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::path(given).lexically_normal();
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) throw UsageError("no such file or folder: " + given);
    if (!std::filesystem::is_directory(status)) {
      manifests.insert(path.string());
      continue;
    }
    if (std::filesystem::exists(path / kDefaultManifestName, error)) {
      manifests.insert((path / kDefaultManifestName).string());
      continue;
    }
    std::filesystem::recursive_directory_iterator walk(
        path, std::filesystem::directory_options::skip_permission_denied, error);
    if (error) throw UsageError("cannot search " + given + ": " + error.message());
    for (auto it = walk; it != std::filesystem::recursive_directory_iterator();
         it.increment(error)) {
      if (error) throw UsageError("cannot search " + given + ": " + error.message());
      std::error_code ignored;
      if (it->path().filename() == kDefaultManifestName && it->is_regular_file(ignored)) {
        manifests.insert(it->path().lexically_normal().string());
      }
    }
  }
  if (manifests.empty()) {
    throw UsageError("no burst manifest (" + std::string(kDefaultManifestName) +
                     ") under the paths given");
  }
  return {manifests.begin(), manifests.end()};
}

Shard ParseShard(const std::string& text) {
  const auto number = [&text](const std::string& part, size_t* value) {
    // from_chars takes no sign or leading space here and reports overflow, and the stop test
    // refuses trailing text, so 1/2/3 fails on its second part.
    const auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), *value);
    if (part.empty() || error != std::errc() || stop != part.data() + part.size()) {
      throw UsageError("--shard expects K/N with whole numbers 1 <= K <= N, got '" + text + "'");
    }
  };
  const size_t slash = text.find('/');
  if (slash == std::string::npos) {
    throw UsageError("--shard expects K/N with whole numbers 1 <= K <= N, got '" + text + "'");
  }
  Shard shard;
  number(text.substr(0, slash), &shard.index);
  number(text.substr(slash + 1), &shard.count);
  // This also rules out N = 0, which InShard would divide by.
  if (shard.index < 1 || shard.index > shard.count) {
    throw UsageError("--shard expects K/N with whole numbers 1 <= K <= N, got '" + text + "'");
  }
  return shard;
}

// The FNV-1a hash depends only on the bytes of the path, so separate runs agree on the split
// without talking to each other. With N = 3, a hash that leaves remainder 1 belongs to shard 2/3,
// and the N shards together hold each manifest exactly once.
bool InShard(const std::string& manifest, const Shard& shard) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : manifest) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash % shard.count == shard.index - 1;
}

std::vector<std::string> BatchManifests(const BatchOptions& batch) {
  std::optional<Shard> shard;
  if (batch.shard) shard = ParseShard(*batch.shard);
  std::vector<std::string> manifests = FindBurstManifests(batch.paths);
  if (shard) {
    manifests.erase(std::remove_if(manifests.begin(), manifests.end(),
                                   [&](const std::string& m) { return !InShard(m, *shard); }),
                    manifests.end());
  }
  return manifests;
}

// hardware_concurrency may return 0 when the number is unknown. The result is capped at the number
// of jobs but is at least 1: 8 workers for 3 jobs become 3, and 0 jobs still give 1.
unsigned WorkerCount(const std::optional<long long>& jobs, size_t jobsToRun) {
  unsigned workers = jobs ? static_cast<unsigned>(*jobs) : std::thread::hardware_concurrency();
  if (workers == 0) workers = 1;
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(workers, jobsToRun)));
}

// Worker threads run work in parallel, while emit and tick run on the calling thread, with emit
// called in job order from 0 to count - 1. The lock guards next, emitted, done and ready, and is
// released around each callback, so slow output does not stop the workers from storing results.
// work must not let an exception out, as that would end the process from a thread.
void RunInOrder(size_t count, unsigned workers, const std::function<OrderedJson(size_t)>& work,
                const std::function<void(size_t, OrderedJson)>& emit,
                const std::function<void(size_t)>& tick) {
  std::mutex lock;
  std::condition_variable changed;
  size_t next = 0;     // the next job to start
  size_t emitted = 0;  // jobs handed to emit
  size_t done = 0;
  std::map<size_t, OrderedJson> ready;
  const size_t window = kWaitingPerWorker * workers;

  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (;;) {
        size_t job = 0;
        {
          std::unique_lock<std::mutex> guard(lock);
          // A job may start only within window of the number already emitted, which bounds the
          // results kept in ready. With 2 workers the window is 8: while job 0 runs, jobs 1 to 7
          // may finish and wait, and job 8 starts once job 0 is emitted. The job that the caller
          // waits for lies inside the window, so this wait cannot hold it back.
          changed.wait(guard, [&] { return next >= count || next < emitted + window; });
          if (next >= count) return;
          job = next++;
        }
        OrderedJson result = work(job);
        {
          const std::lock_guard<std::mutex> guard(lock);
          ready.emplace(job, std::move(result));
          ++done;
        }
        changed.notify_all();
      }
    });
  }
  std::unique_lock<std::mutex> guard(lock);
  while (emitted < count) {
    auto found = ready.find(emitted);
    if (found != ready.end()) {
      OrderedJson result = std::move(found->second);
      ready.erase(found);
      const size_t job = emitted;
      guard.unlock();
      emit(job, std::move(result));
      guard.lock();
      // Raised only after emit returns, so a result still being written counts against the window.
      // The wake-up is for workers that wait for it to move.
      ++emitted;
      changed.notify_all();
      continue;
    }
    const size_t doneNow = done;
    guard.unlock();
    tick(doneNow);
    guard.lock();
    // The timeout redraws the progress while long jobs run, and it also covers a notification that
    // came during tick, when the caller was not waiting for it.
    changed.wait_for(guard, std::chrono::milliseconds(200));
  }
  guard.unlock();
  for (std::thread& thread : threads) thread.join();
  tick(count);
}

// Runs on a worker thread and turns each failure into a document, since an exception must not
// leave the thread. The inner handlers give errors a kind; the outer one catches what fails while
// a document is being built and leaves an empty object. The what-if copy is removed and the log
// label cleared after both, on success and failure alike.
OrderedJson RunBurstLine(const std::string& command, const std::string& manifest,
                         const std::vector<ParameterChange>& changes, const std::string& folder,
                         size_t index, const LibraryCommandOptions& options,
                         const BurstCommand& run) {
  SetLogLabel(manifest);
  const double started = Now();
  OrderedJson document;
  std::string whatIfPath;
  try {
    try {
      Burst burst = LoadBurst(manifest, options);
      // Kept here because tuningPath is redirected to the copy and the burst is then moved into
      // run.
      const std::string tuning = burst.tuningPath;
      if (!changes.empty()) {
        // The job index makes the name unique among the workers, which share the folder.
        whatIfPath = folder + "/burst-" + std::to_string(index) + ".xml";
        WriteWhatIfTuning(burst, changes, whatIfPath);
        burst.tuningPath = whatIfPath;
      }
      document = run(std::move(burst), options).document;
      // The library read the copy; the burst's own file is what it stands for.
      // Its warnings name it too, not the copy, whose folder changes from run to run.
      if (!changes.empty()) {
        document["tuning"] = tuning;
        if (document.contains("warnings") && document["warnings"].is_array()) {
          for (OrderedJson& warning : document["warnings"]) {
            if (!warning.contains("message") || !warning["message"].is_string()) continue;
            std::string message = warning["message"].get<std::string>();
            // The search goes on behind the inserted text, so a tuning path that contained the
            // copy's path could not make the loop endless.
            for (size_t at = message.find(whatIfPath); at != std::string::npos;
                 at = message.find(whatIfPath, at + tuning.size())) {
              message.replace(at, whatIfPath.size(), tuning);
            }
            warning["message"] = message;
          }
        }
      }
    } catch (const UsageError& error) {
      document = ErrorDocument(command, "usage", error.what());
    } catch (const InputError& error) {
      document =
          ErrorDocument(command, "input", error.what(), error.file(), error.line(), error.field());
    } catch (const std::bad_alloc&) {
      document = ErrorDocument(command, "internal", "out of memory");
    } catch (const std::exception& error) {
      document = ErrorDocument(command, "internal", error.what());
    }
    document["source"] = manifest;
    document["whatIf"] = WhatIfJson(changes);
    document["elapsedUs"] = static_cast<long long>((Now() - started) * 1e6);
  } catch (...) {
    document = OrderedJson::object();
  }
  if (!whatIfPath.empty()) std::remove(whatIfPath.c_str());
  SetLogLabel("");
  return document;
}

OrderedJson LostBurstLine(const std::string& command, const std::string& manifest,
                          const std::vector<ParameterChange>& changes, const std::string& message) {
  OrderedJson document = ErrorDocument(command, "internal", message);
  document["source"] = manifest;
  document["whatIf"] = WhatIfJson(changes);
  document["elapsedUs"] = 0;
  return document;
}

ProgressBar::ProgressBar(size_t total)
    : mTotal(total), mShown(isatty(STDERR_FILENO) == 1), mStart(Now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(size_t done) {
  if (!mShown) return;
  const double elapsed = Now() - mStart;
  const double rate = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
  constexpr int kWidth = 30;
  // With 7 of 20 done this is 30 * 7 / 20 = 10 cells. A total of 0 would divide by zero, so the
  // bar is then drawn full.
  const int filled = mTotal > 0 ? static_cast<int>(kWidth * done / mTotal) : kWidth;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kWidth, ' ');
  // The time left assumes the average rate so far: 7 of 20 done in 14 seconds is 0.5/s, so the
  // other 13 take 0:26.
  const std::string left =
      rate > 0.0 ? Clock(static_cast<double>(mTotal - done) / rate) + " left" : "";
  std::fprintf(stderr, "\r[%s] %zu/%zu bursts  %.1f/s  %s\033[K", bar.c_str(), done, mTotal, rate,
               left.c_str());
  std::fflush(stderr);
  mDrawn = true;
}

// Does nothing unless a bar is on the screen, so repeated calls, including the destructor's, have
// no effect.
void ProgressBar::Finish() {
  if (!mShown || !mDrawn) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  mDrawn = false;
}

void CheckBatchLibraryOptions(const std::string& command, const LibraryCommandOptions& options) {
  if (options.json) {
    throw UsageError(command +
                     ": --json prints one burst's document; with many bursts use --jsonl");
  }
  if (options.switches.dumpFile) {
    throw UsageError(command +
                     ": --dump takes one burst: the dump files of bursts replayed together share "
                     "one folder and names");
  }
}

// Checks the options, parses the what-if values and finds the manifests before the library starts,
// so a usage error costs no replay. The exit code is 0 if each job gave a result, 1 if one did not
// or output stopped partway, and 2 if no result could be written or --strict met a warning.
int RunBatch(const std::string& command, const BatchOptions& batch,
             const LibraryCommandOptions& options, const BurstCommand& run) {
  CheckBatchLibraryOptions(command, options);
  std::vector<ParameterChange> sets;
  for (const std::string& text : batch.sets) sets.push_back(ParseParameterChange("--set", text));
  std::vector<std::vector<ParameterChange>> sweeps;
  for (const std::string& text : batch.sweeps) sweeps.push_back(ParseSweep(text));
  const std::vector<std::vector<ParameterChange>> variants = WhatIfVariants(sets, sweeps);
  const std::vector<std::string> manifests = BatchManifests(batch);

  std::optional<PrivateFolder> folder;
  if (!sets.empty() || !sweeps.empty()) folder.emplace();
  // The library's log goes to --log's file, or nowhere.
  StartLibrary(options, true);

  const size_t jobs = manifests.size() * variants.size();
  const unsigned workers = WorkerCount(batch.jobs, jobs);
  Summary summary;
  int exitCode = 0;
  size_t warnings = 0;
  ProgressBar progress(jobs);
  ResultStream results;
  const double started = Now();
  RunInOrder(
      jobs, workers,
      [&](size_t job) {
        // Jobs run through all manifests for one variant before the next: with 3 manifests, job 4
        // is manifest 1 under variant 1, both counted from 0.
        return RunBurstLine(command, manifests[job % manifests.size()],
                            variants[job / manifests.size()], folder ? folder->path() : "", job,
                            options, run);
      },
      [&](size_t, OrderedJson line) {
        BurstFacts facts;
        try {
          facts = FactsOf(line);
        } catch (const InputError&) {
          facts.command = command;
          facts.failureCause = "internal: no result";
        }
        summary.Add(facts);
        warnings += facts.warnings;
        const bool gave =
            facts.failureCause.empty() &&
            (command == "select" ? facts.chosenFrame.has_value() : facts.frameFailures.empty());
        if (!gave) exitCode = 1;
        // Clears the bar so that the result does not land on the same terminal line; a later tick
        // draws it again.
        progress.Finish();
        if (batch.jsonl) {
          // The replace handler substitutes bytes that are not valid UTF-8, which a path may hold;
          // by default dump would throw on them.
          results.Write(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
        } else {
          const std::string whatIf = facts.whatIf.is_null() ? "" : " " + facts.whatIf.dump();
          results.Write(facts.source + whatIf + ": " + FactsText(facts) + "\n");
        }
      },
      [&](size_t done) { progress.Update(done); });
  progress.Finish();
  summary.SetMeasured({workers, Now() - started});

  if (results.failure() == nullptr) {
    if (!batch.jsonl) std::printf("\n");
    summary.Print(batch.jsonl ? stderr : stdout);
    FlushStandardOutput();
  }
  if (batch.summaryFile) {
    OutputFile::WriteWhole(*batch.summaryFile, summary.Document().dump(2) + "\n");
  }
  if (results.failure() != nullptr) {
    // The results written stand; the rest are lost.
    std::fputs(results.FailureText(jobs).c_str(), stderr);
    return results.written() > 0 ? 1 : 2;
  }
  // Takes precedence over exitCode: with warnings the result is 2 even if some jobs gave no
  // result.
  if (options.strict && warnings > 0) {
    std::fprintf(stderr, "findsharp: --strict: %zu warning%s, exit 2\n", warnings,
                 warnings == 1 ? "" : "s");
    return 2;
  }
  return exitCode;
}

}  // namespace findsharp::tool
