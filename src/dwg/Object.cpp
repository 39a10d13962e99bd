#include "dwg/Object_p.h"

#include "dwg/DwgMessages.h"

namespace dwg {

namespace {

// No object of a real drawing comes near this; a size beyond it is damage.
constexpr std::size_t kMaxObjectBytes = std::size_t(1) << 30;

}  // namespace

// The last bit before the handles says whether strings are present; their
// size sits in one or two raw shorts before that bit, and the strings before
// the size.
bool findStringStream(const std::uint8_t* start, std::size_t endBit, Version version, BitReader& strings)
{
    strings = BitReader(start, endBit, version);
    if (endBit < 1)
        return false;
    strings.seek(endBit - 1);
    if (!strings.bit()) {
        strings = BitReader(start, 0, version);
        return true;
    }
    if (endBit < 17)
        return false;
    std::size_t at = endBit - 1 - 16;
    strings.seek(at);
    std::size_t length = std::uint16_t(strings.rawShort());
    if (length & 0x8000) {
        if (at < 16)
            return false;
        at -= 16;
        strings.seek(at);
        const std::size_t high = std::uint16_t(strings.rawShort());
        length = (length & 0x7FFF) | (high << 15);
    }
    if (strings.failed() || length > at)
        return false;
    strings = BitReader(start, at, version);
    strings.seek(at - length);
    return true;
}

bool Object::open(const Bytes& objects, std::size_t at, Version version, std::string& why)
{
    version_ = version;
    offset = at;
    columnsOfMain.reset();
    if (at >= objects.size) {
        why = messages::kObjectOutside;
        return false;
    }
    // The size fields: MS, and from R2010 on the handle stream's size as MC.
    BitReader head(objects.data + at, (objects.size - at) * 8, version);
    size = head.modularShort();
    if (version >= Version::R2010)
        handleBits_ = std::size_t(head.modularCharUnsigned());
    if (head.failed()) {
        why = messages::kObjectSize;
        return false;
    }
    const std::size_t headBytes = head.position() / 8;
    if (size == 0 || size > kMaxObjectBytes || size > objects.size - at - headBytes) {
        why = messages::objectSize(size);
        return false;
    }
    start_ = objects.data + at + headBytes;
    const std::size_t bits = size * 8;
    // The bytes after the object (the rest of the section) may be loaded
    // with its last values, which then read as fast as the others; the
    // bits past its end are never used.
    const std::size_t readable = objects.size - at - headBytes;
    data = BitReader(start_, bits, version, readable);
    handles = BitReader(start_, bits, version, readable);
    splitStrings_ = false;
    eed.clear();
    type = data.objectType();

    std::size_t handleStart = bits;
    if (version >= Version::R2010) {
        if (handleBits_ > bits) {
            why = messages::kHandleStreamSize;
            return false;
        }
        handleStart = bits - handleBits_;
    } else if (version >= Version::R2000) {
        handleStart = std::uint32_t(data.rawLong());
    }
    if (version >= Version::R2000) {
        if (handleStart > bits || handleStart < data.position()) {
            why = messages::dataSize(handleStart);
            return false;
        }
        handles.seek(handleStart);
        if (version >= Version::R2007) {
            if (!findStringStream(start_, handleStart, version, strings_)) {
                why = messages::kStringStream;
                return false;
            }
            splitStrings_ = true;
        }
        // The data ends where the strings start, or at the bit that says
        // there are none.
        data.setEnd(!splitStrings_ ? handleStart : strings_.end() > 0 ? strings_.position() : handleStart - 1);
    }
    handle = data.handle().value;
    if (!readEed()) {
        why = messages::kExtendedData;
        return false;
    }
    if (data.failed()) {
        why = messages::kObjectHead;
        return false;
    }
    return true;
}

bool Object::readEed()
{
    for (int apps = 0;; ++apps) {
        const std::size_t bytes = std::uint16_t(data.bitShort());
        if (bytes == 0 || data.failed())
            break;
        ExtendedData e;
        e.app = data.handle().value;
        e.bitStart = data.position();
        e.bytes = bytes;
        if (bytes > data.remaining() / 8)
            return false;
        data.seek(data.position() + bytes * 8);
        if (apps < 64)
            eed.push_back(e);
    }
    return !data.failed();
}

bool Object::readCommon(bool isEntity)
{
    BitReader& d = data;
    graphicsBit = graphicsBytes = 0;
    if (isEntity && d.bit()) {
        // The entity's graphics for programs that do not know its kind:
        // only kept as a place here, copied out when the entity is drawn by
        // them (most entities carrying them are drawn from their own data).
        const std::uint64_t bytes = version_ >= Version::R2010 ? d.bitLongLong() : std::uint32_t(d.rawLong());
        if (bytes > d.remaining() / 8) {
            d.fail();
            return false;
        }
        graphicsBit = d.position();
        graphicsBytes = std::size_t(bytes);
        d.seek(d.position() + graphicsBytes * 8);
    }
    if (version_ < Version::R2000) {
        const std::size_t handleStart = std::uint32_t(d.rawLong());
        if (handleStart > size * 8 || handleStart < d.position()) {
            d.fail();
            return false;
        }
        handles.seek(handleStart);
        d.setEnd(handleStart);
    }
    bool byLayerLinetype = true;
    if (isEntity) {
        entityMode = d.bits2();
        reactors = std::uint32_t(d.bitLong());
        if (version_ >= Version::R2004)
            hasXdictionary = !d.bit();
        if (version_ >= Version::R2013)
            d.bit();   // binary data in the data store: not read
        if (version_ < Version::R2000)
            byLayerLinetype = d.bit();
        // From R2004 on there are no links, and no bit for them either (the
        // samples show it; the format description keeps the bit, always 1).
        noLinks = version_ >= Version::R2004 || d.bit();
        colour = d.entityColour();
        linetypeScale = d.bitDouble();
        unsigned plotFlags = 0, materialFlags = 0;
        bool visualStyles[3] = {};
        if (version_ >= Version::R2000) {
            linetypeFlags = d.bits2();
            plotFlags = d.bits2();
        } else {
            linetypeFlags = byLayerLinetype ? 0 : 3;
        }
        if (version_ >= Version::R2007) {
            materialFlags = d.bits2();
            d.rawChar();   // shadow flags
        }
        if (version_ >= Version::R2010)
            for (bool& v : visualStyles)
                v = d.bit();
        invisible = (d.bitShort() & 1) != 0;
        if (version_ >= Version::R2000)
            lineweightCode = d.rawChar();

        // §20.4.2: the handles every entity starts with.
        if (entityMode == 0)
            owner = ref();
        if (reactors > handles.remaining() / 8) {
            handles.fail();
            return false;
        }
        for (std::uint32_t i = 0; i < reactors; ++i)
            handles.handle();
        if (hasXdictionary)
            handles.handle();
        if (version_ < Version::R2000) {
            layer = ref();
            if (!byLayerLinetype)
                linetype = ref();
        }
        if (version_ <= Version::R2000 && !noLinks) {
            previous = ref();
            next = ref();
        }
        colourBook = version_ >= Version::R2004 && colour.bookHandle ? ref() : 0;
        if (version_ >= Version::R2000) {
            layer = ref();
            if (linetypeFlags == 3)
                linetype = ref();
        }
        if (version_ >= Version::R2007 && materialFlags == 3)
            handles.handle();
        if (version_ >= Version::R2000 && plotFlags == 3)
            handles.handle();
        for (bool v : visualStyles)
            if (v)
                handles.handle();
    } else {
        reactors = std::uint32_t(d.bitLong());
        if (version_ >= Version::R2004)
            hasXdictionary = !d.bit();
        if (version_ >= Version::R2013)
            d.bit();
        owner = ref();
        if (reactors > handles.remaining() / 8) {
            handles.fail();
            return false;
        }
        for (std::uint32_t i = 0; i < reactors; ++i)
            handles.handle();
        if (hasXdictionary)
            handles.handle();
    }
    return !failed();
}

std::string Object::text()
{
    BitReader& s = strings();
    if (splitStrings_ && s.end() == 0)
        return {};   // no string stream: every text is empty
    bool utf8 = false;
    std::string t = s.text(utf8);
    if (!utf8 && decode)
        return decode(t, decodeContext);
    return t;
}

void forEachExtendedItem(Object& o, const std::function<bool(const ExtendedItem&)>& visit)
{
    for (const ExtendedData& e : o.eed) {
        BitReader r = o.data;
        r.seek(e.bitStart);
        if (r.failed())
            return;
        r.setEnd(e.bitStart + e.bytes * 8);
        while (r.remaining() >= 8 && !r.failed()) {
            ExtendedItem item;
            const unsigned code = r.rawChar();
            item.code = 1000 + int(code);
            switch (code) {
            case 0:
                if (o.version_ >= Version::R2007) {
                    const std::size_t n = std::uint16_t(r.rawShort());
                    if (n > r.remaining() / 16)
                        return;
                    std::vector<std::uint16_t> units(n);
                    for (auto& u : units)
                        u = std::uint16_t(r.rawShort());
                    item.text = utf16ToUtf8(units.data(), units.size());
                } else {
                    const std::size_t n = r.rawChar();
                    r.rawShort();   // code page
                    if (n > r.remaining() / 8)
                        return;
                    for (std::size_t i = 0; i < n; ++i)
                        item.text += char(r.rawChar());
                    if (o.decode)
                        item.text = o.decode(item.text, o.decodeContext);
                }
                break;
            case 2: r.rawChar(); break;
            case 3: r.rawBits(64); break;
            case 5:
                for (int i = 0; i < 8; ++i) {
                    const std::uint64_t byte = r.rawChar();
                    item.handle[0] = (item.handle[0] << 8) | byte;
                    item.handle[1] |= byte << (8 * i);
                }
                break;
            case 4: {
                const unsigned n = r.rawChar();
                r.seek(r.position() + 8 * n);
                break;
            }
            case 10: case 11: case 12: case 13: r.rawDouble(), r.rawDouble(), r.rawDouble(); break;
            case 40: case 41: case 42: item.real = r.rawDouble(); break;
            case 70: item.integer = r.rawShort(); break;
            case 71: item.integer = r.rawLong(); break;
            default: return;   // a code this list does not know: its size is unknown
            }
            if (r.failed() || !visit(item))
                return;
        }
    }
}

std::vector<std::uint8_t> Object::graphics() const
{
    // The bytes need not start on a byte boundary: read them bit-wise.
    BitReader r = data;
    r.seek(graphicsBit);
    std::vector<std::uint8_t> out(graphicsBytes);
    for (std::uint8_t& b : out)
        b = r.rawChar();
    if (r.failed())
        out.clear();
    return out;
}

}  // namespace dwg
