#pragma once
// Private to the reader: room for the bytes of a whole file, held while it
// is read. A large file's room is taken in pages of 2 MiB where the system
// gives them: fresh 4 KiB pages cost a fault each on their first write, and
// for a 16 MB drawing those faults took longer than decoding all its objects.

#include <cstddef>
#include <cstdint>

namespace dwg {

class FileBytes {
public:
    // Room for `size` bytes, left uninitialised; data() is null when there
    // is no memory for them.
    explicit FileBytes(std::size_t size);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::uint8_t* data() const { return data_; }

private:
    std::uint8_t* data_ = nullptr;
    void* map_ = nullptr;   // the mapping data_ lies in, else data_ is from new[]
    std::size_t mapSize_ = 0;
};

}  // namespace dwg
