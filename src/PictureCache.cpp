#include "PictureCache.h"
#include "ReadThreads.h"

#include "PictureDecode.h"
#include "Unit1.h"

#include <QMetaObject>

#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What the cache may hold, decoded files and their copies together.
constexpr long long kBudgetBytes = 512LL << 20;
// The worker's priority below the program's own (nice steps).
constexpr int kWorkerNice = 10;

struct LevelKey {
    int step, brightness, contrast, fade;   // step: pictures::scaleStep
    bool operator<(const LevelKey& o) const
    {
        return std::tie(step, brightness, contrast, fade) < std::tie(o.step, o.brightness, o.contrast, o.fade);
    }
};

struct Level {
    QImage image;
    unsigned long long used = 0;   // the request count when last drawn
};

struct File {
    enum class State { Decoding, Decoded, Missing } state = State::Decoding;
    QImage decoded;   // dropped past the budget, decoded again when needed
    QSize decodedSize;
    std::map<LevelKey, Level> levels;
};

struct Job {
    unsigned generation = 0;
    std::string file;
    std::string drawingFile;
    double pixelWidth = 0, pixelHeight = 0, scale = 1;
    int brightness = 50, contrast = 50, fade = 0;
};

long long bytesOf(const QImage& im) { return im.isNull() ? 0 : (long long)im.sizeInBytes(); }

}  // namespace

// Shared by the cache (GUI thread) and its worker; the lock spans no decode.
struct PictureCache::Shared {
    std::mutex mutex;
    PictureCache* owner = nullptr;   // null once the cache has let go
    unsigned generation = 0;
    std::string drawingFile;
    std::map<std::string, File> files;
    // Requests not yet taken, the latest first; at most one per file.
    std::deque<Job> jobs;
    bool workerRunning = false;
    bool working = false;   // the worker is on a job
    std::string current;    // ... for this file
    unsigned long long requests = 0;

    long long bytes() const
    {
        long long n = 0;
        for (const auto& f : files) {
            n += bytesOf(f.second.decoded);
            for (const auto& l : f.second.levels)
                n += bytesOf(l.second.image);
        }
        return n;
    }
    // Lets go of the least recently drawn copies but `fresh`, then of the
    // decoded files other than `keep`, until within the budget.
    void trim(const std::string& keep, const QImage& fresh)
    {
        long long n = bytes();
        while (n > kBudgetBytes) {
            std::map<LevelKey, Level>* oldestIn = nullptr;
            std::map<LevelKey, Level>::iterator oldest;
            for (auto& f : files)
                for (auto it = f.second.levels.begin(); it != f.second.levels.end(); ++it)
                    if (it->second.image.constBits() != fresh.constBits() && (!oldestIn || it->second.used < oldest->second.used)) {
                        oldestIn = &f.second.levels;
                        oldest = it;
                    }
            if (oldestIn) {
                n -= bytesOf(oldest->second.image);
                oldestIn->erase(oldest);
                continue;
            }
            bool dropped = false;
            for (auto& f : files)
                if (f.first != keep && !f.second.decoded.isNull()) {
                    n -= bytesOf(f.second.decoded);
                    f.second.decoded = QImage();
                    dropped = true;
                    break;
                }
            if (!dropped)
                break;
        }
    }
};

PictureCache::PictureCache(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
}

PictureCache::~PictureCache()
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
    shared_->jobs.clear();
}

void PictureCache::setDrawingFile(const std::string& drawingFile)
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->generation;
    shared_->drawingFile = drawingFile;
    shared_->files.clear();
    shared_->jobs.clear();
}

bool PictureCache::busy() const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->jobs.empty() || shared_->working;
}

Picture PictureCache::picture(const PictureRequest& r)
{
    Shared& s = *shared_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    const unsigned long long now = ++s.requests;
    auto found = s.files.find(r.file);
    Picture out;
    bool wanted = true;
    if (found != s.files.end()) {
        File& f = found->second;
        if (f.state == File::State::Missing) {
            out.missing = true;
            return out;
        }
        if (f.state == File::State::Decoded) {
            const int step = pictures::scaleStep(f.decodedSize, r.pixelWidth, r.pixelHeight, r.scale);
            // The copy asked for, else the nearest of the same adjustments,
            // a finer one rather than a coarser.
            Level* best = nullptr;
            int bestDistance = 0;
            for (auto& l : f.levels) {
                const LevelKey& k = l.first;
                if (k.brightness != r.brightness || k.contrast != r.contrast || k.fade != r.fade)
                    continue;
                const int distance = k.step >= step ? k.step - step : 2 * (step - k.step);
                if (!best || distance < bestDistance) {
                    best = &l.second;
                    bestDistance = distance;
                }
                if (k.step == step)
                    wanted = false;
            }
            if (best) {
                best->used = now;
                out.image = best->image;
            }
        }
    }
    if (!wanted)
        return out;
    if (s.working && s.current == r.file)
        return out;   // one at a time per file: the redraw its end brings asks again
    Job job;
    job.generation = s.generation;
    job.file = r.file;
    job.drawingFile = s.drawingFile;
    job.pixelWidth = r.pixelWidth;
    job.pixelHeight = r.pixelHeight;
    job.scale = r.scale;
    job.brightness = r.brightness;
    job.contrast = r.contrast;
    job.fade = r.fade;
    // A request still waiting gives way to this later one.
    for (auto it = s.jobs.begin(); it != s.jobs.end(); ++it)
        if (it->file == r.file) {
            s.jobs.erase(it);
            break;
        }
    s.jobs.push_front(std::move(job));
    s.files.emplace(r.file, File{});
    if (!s.workerRunning) {
        s.workerRunning = true;
        // Once the redraw that asked is over: the decode does not compete
        // with it for the processor. On a thread of the drawing reads', so
        // that it is joined as they are, before the application object
        // goes (it touches Qt too), and the program's end gives a decode
        // under way its time as it gives a read. Queued by a call that is
        // safe from any thread: a band of the redraw may be the one asking.
        QMetaObject::invokeMethod(
            this,
            [shared = shared_] {
                if (!StartReadThread([shared] { work(shared); })) {
                    const std::lock_guard<std::mutex> lock(shared->mutex);
                    shared->workerRunning = false;
                }
            },
            Qt::QueuedConnection);
    }
    return out;
}

void PictureCache::work(const std::shared_ptr<Shared>& shared)
{
    // Background work: the GUI thread, and the reads, go first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
    Shared& s = *shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.jobs.empty() && s.owner) {
        const Job job = s.jobs.front();
        s.jobs.pop_front();
        auto found = s.files.find(job.file);
        if (found == s.files.end() || found->second.state == File::State::Missing)
            continue;
        s.working = true;
        s.current = job.file;
        QImage decoded = found->second.decoded;
        lock.unlock();
        if (decoded.isNull())
            decoded = pictures::decode(job.file, job.drawingFile);
        QImage made;
        LevelKey key{0, job.brightness, job.contrast, job.fade};
        if (!decoded.isNull()) {
            key.step = pictures::scaleStep(decoded.size(), job.pixelWidth, job.pixelHeight, job.scale);
            made = pictures::level(decoded, key.step, job.brightness, job.contrast, job.fade);
        }
        lock.lock();
        s.working = false;
        if (job.generation != s.generation || !s.owner)
            continue;
        File& f = s.files[job.file];
        if (decoded.isNull()) {
            f.state = File::State::Missing;
            f.levels.clear();
        } else {
            f.state = File::State::Decoded;
            f.decoded = decoded;
            f.decodedSize = decoded.size();
            f.levels[key] = Level{made, s.requests};
            s.trim(job.file, made);
        }
        QMetaObject::invokeMethod(s.owner, [owner = s.owner] { emit owner->ready(); }, Qt::QueuedConnection);
    }
    s.workerRunning = false;
}
