#pragma once
// Private to the reader: where the section reader takes its groups from.
// Either the tokenizer itself, or the tokenizer run on a thread of its own
// that also parses every number, handing over chunks of ready groups: the
// file's bytes are split and its numbers parsed on one core while the other
// reads the entities and builds the model.

#include "Tokenizer.h"

#include <functional>
#include <memory>
#include <string>

namespace dxf {

class GroupStream {
public:
    virtual ~GroupStream() = default;
    // As Tokenizer::next; once it returns anything but Ok, it says the same.
    virtual Tokenizer::Status next(Group& g) = 0;
    virtual bool binary() const = 0;
    // Of the last group, or of the place of an Error.
    virtual unsigned long long position() const = 0;
    virtual const std::string& message() const = 0;
};

// The tokenizer as it is, on the caller's thread.
class DirectGroups : public GroupStream {
public:
    DirectGroups(readers::Source& source, std::function<bool(double)> progress) : tokens_(source, std::move(progress)) {}
    Tokenizer::Status next(Group& g) override { return tokens_.next(g); }
    bool binary() const override { return tokens_.binary(); }
    unsigned long long position() const override { return tokens_.position(); }
    const std::string& message() const override { return tokens_.message(); }

private:
    Tokenizer tokens_;
};

// The tokenizer on a thread of its own, `progress` called there. The
// groups are the tokenizer's, values as it gives them; a number may come
// parsed already (Group::realParsed). They are handed over in chunks of
// `groupsPerChunk` (tests: tiny chunks, so that the threads meet often).
// The thread is stopped and joined when the stream goes.
class ThreadedGroups : public GroupStream {
public:
    static constexpr std::size_t kGroupsPerChunk = 4096;
    ThreadedGroups(readers::Source& source, std::function<bool(double)> progress,
                   std::size_t groupsPerChunk = kGroupsPerChunk);
    ~ThreadedGroups() override;
    Tokenizer::Status next(Group& g) override;
    bool binary() const override;
    unsigned long long position() const override;
    const std::string& message() const override;
    // Chunks whose numbers the tokenizing thread has parsed so far (tests).
    std::size_t parsedAhead() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dxf
