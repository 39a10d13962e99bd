// The order of a block's entities: R2004 on the block record lists them;
// before that they form a chain from the first to the last by the links
// each entity carries (format description §20.4.1, §20.4.2). Every entity
// met is checked to be the block's before it is given.

#include "dwg/Decoder_p.h"

namespace dwg {

EntityWalk::EntityWalk(Decoder& d, const BlockRecord& record)
    : d_(d), record_(record), model_(record.handle == d.header_.modelSpace),
      paper_(record.handle == d.header_.paperSpace),
      stage_(d.version() >= Version::R2004 ? Stage::List : Stage::Chain), h_(record.firstEntity)
{
    d.decoded_.expect(d.objects_->size());
}

bool EntityWalk::visit(std::uint64_t h, Object& o)
{
    if (d_.decoded_.contains(h) || !d_.tick())
        return false;
    if (!d_.open(h, o, true)) {
        ++d_.invalid_;
        return false;
    }
    // A link that leads out of the block (damage, or a chain assumed to run
    // on by +1) ends the walk before it takes another block's entities: an
    // entity names its owner, or says it is model or paper space's.
    if (!d_.isEntityType(o.type) || (o.entityMode == 0 && o.owner != record_.handle) ||
        (o.entityMode == 1 && !paper_) || (o.entityMode == 2 && !model_) || o.entityMode == 3)
        return false;
    d_.decoded_.insert(h);
    d_.noteColumnLinks(o);
    return true;
}

bool EntityWalk::nextInChain(Object& o)
{
    if (h_ == 0 || steps_ > d_.objects_->size())
        return false;
    ++steps_;
    const std::uint64_t h = h_;
    if (!visit(h, o)) {
        h_ = 0;
        return false;
    }
    if (h == record_.lastEntity)
        stage_ = Stage::Done;
    else
        h_ = o.noLinks ? h + 1 : o.next;
    return true;
}

bool EntityWalk::next(Object& o)
{
    for (;;) {
        switch (stage_) {
        case Stage::List:
            while (at_ < record_.entities.size())
                if (visit(record_.entities[at_++], o))
                    return true;
                else if (d_.cancelled_)
                    break;
            stage_ = Stage::Done;
            return false;
        case Stage::Chain: {
            if (nextInChain(o))
                return true;
            stage_ = Stage::Done;
            const std::uint64_t last = record_.lastEntity;
            if (d_.cancelled_ || last == 0 || d_.decoded_.contains(last))
                return false;
            // The chain broke at a damaged entity: the entities after it
            // are found from the last one back by their links to the
            // previous one, and given in their order.
            std::unordered_set<std::uint64_t> seen;
            for (std::uint64_t h = last; h != 0 && !d_.decoded_.contains(h) && seen.insert(h).second &&
                                         seen.size() <= d_.objects_->size();) {
                if (!d_.open(h, o, true))
                    break;
                tail_.push_back(h);
                h = o.noLinks ? h - 1 : o.previous;
            }
            stage_ = Stage::Tail;
            break;
        }
        case Stage::Tail:
            while (!tail_.empty()) {
                const std::uint64_t h = tail_.back();
                tail_.pop_back();
                if (visit(h, o))
                    return true;
            }
            stage_ = Stage::Done;
            return false;
        case Stage::Done:
            return false;
        }
    }
}

}  // namespace dwg
