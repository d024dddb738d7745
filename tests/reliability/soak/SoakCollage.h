// One collage of the soak run, from its request to its end: created from a
// random choice of photos, canvas size, pixel format and switches, edited,
// saved, de-initialised, loaded again, decoded, edited once more and ended.
// Every answer is checked against the ones its call may get and counted in the
// run's SoakTally. Borrows the random source, the photo list and the tally;
// owns its engine interfaces and response hosts. Main thread only.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

class TIVConfig;
class TIVEngineIntf;
class TIVNativeResponse;

// What a soak run saw: every answer per operation, and each unexpected one.
struct SoakTally {
    std::map<std::string, std::map<int, int>> answers;   // operation -> code -> times
    std::vector<std::string> faults;
};

class SoakCollage {
public:
    SoakCollage(std::mt19937& random, const std::vector<std::string>& photos, const std::string& workDir,
                SoakTally& tally);

    // The whole life of collage `index` with `edits` random edits; false when
    // an answer was not one its call may get (the tally says which).
    bool Live(int index, int edits);

private:
    struct Request {
        std::vector<std::string> files;
        std::vector<int> angles;
        int shown;
        int width, height, format;
        bool blending, faces, random;
    };

    int Between(int low, int high);
    Request Choose();
    TIVConfig* NewConfig(const Request& request) const;
    // One random edit of the running collage.
    bool Edit(TIVEngineIntf& engine, TIVNativeResponse& response);
    bool Reload(const std::string& file);
    // Waits for the answer to a call that was accepted (or notes its refusal)
    // and checks it against `allowed`.
    bool Expect(const std::string& operation, int posted, TIVNativeResponse& response,
                const std::vector<int>& allowed);

    std::mt19937& m_random;
    const std::vector<std::string>& m_photos;
    std::string m_workDir;
    SoakTally& m_tally;
    int m_nCount = 0;   // photos the running collage shows
    int m_nIndex = 0;
};
