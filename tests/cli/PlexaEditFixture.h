// The fixture of the tests that edit a saved collage with the plexa tool: a
// fresh folder with copies of five sample photos and a collage made of three
// of them, removed with everything in it; and helpers to run the tool and
// read what it wrote.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "MiniJson.h"
#include "ProcessRunner.h"

extern const std::string kPhotos;

ProcessResult Plexa(std::vector<std::string> args);
std::string Bytes(const std::string& path);
void Copy(const std::string& from, const std::string& to);
// The image the file holds in front of its description block, decoded.
cv::Mat ImagePart(const std::string& path);
// `plexa info FILE --json`, parsed.
JsonValue Info(const std::string& file);
std::vector<std::string> ShownPaths(const JsonValue& info);

class PlexaEdit : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Runs one edit on the collage and checks the file it leaves.
    JsonValue Edit(std::vector<std::string> args);

    std::string m_dir, m_collage;
};
