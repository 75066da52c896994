#pragma once
// A temporary folder of generated 24 MP camera JPEGs with embedded previews, kept for the
// whole benchmark run. Four pictures (two turned by their orientation) are written under
// `count` names: encoding that many distinct 24 MP pictures would take minutes and measure
// the generator, not the code under test.
#include "support/TestImages.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvel::bench {

class GeneratedJpegFolder {
public:
    // The files go into folder()/`subfolder` as IMG_1000.JPG, IMG_1001.JPG, ...
    // `width` x `height` pictures; a card of thousands of files takes smaller ones.
    GeneratedJpegFolder(const std::string& name, int count, const std::filesystem::path& subfolder = {},
                        int width = 6000, int height = 4000) {
        namespace fs = std::filesystem;
        folder_ = fs::temp_directory_path() / ("quorvel-" + name + "-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / subfolder);
        std::vector<testing::Bytes> pictures;
        for (int variant = 0; variant < 4; ++variant) {
            testing::JpegOptions o;
            o.width = width;
            o.height = height;
            o.quality = 90;
            o.exif = testing::ExifFields{};
            o.exif->make = "Canon";
            o.exif->model = "EOS R5";
            o.exif->iso = 100 << variant;
            o.exif->exposureTime = 1.0 / 250.0;
            o.exif->fNumber = 2.8;
            o.exif->latitude = 48.85;
            o.exif->longitude = 2.35;
            o.exif->dateTimeOriginal = "2024:06:01 14:30:0" + std::to_string(variant);
            o.exif->orientation = variant % 2 == 0 ? 1 : 6;
            o.thumbnail = true;
            pictures.push_back(testing::makeJpeg(o));
        }
        for (int i = 0; i < count; ++i) {
            const fs::path path = folder_ / subfolder / ("IMG_" + std::to_string(1000 + i) + ".JPG");
            const auto& bytes = pictures[std::size_t(i) % pictures.size()];
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            files_.push_back(path);
            bytes_ += bytes.size();
        }
    }
    ~GeneratedJpegFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    GeneratedJpegFolder(const GeneratedJpegFolder&) = delete;
    GeneratedJpegFolder& operator=(const GeneratedJpegFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::filesystem::path>& files() const { return files_; }
    std::size_t bytes() const { return bytes_; }

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> files_;
    std::size_t bytes_ = 0;
};

}  // namespace quorvel::bench
