/*
 * Publishes two small zips and reads the result back over HTTP from a running nginx, once for each
 * rate setting. Publish turns the packages folder into a tree, a server is started on that tree,
 * and one raw connection carries the requests. The version list fetched that way supplies the byte
 * ranges, so the list, the merged file and the server's range handling are checked together
 * against the original packages.
 */
#include "tests/support/nginx_server.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/raw_http.h"
#include "tests/support/stored_zip.h"
#include "tests/support/temp_dir.h"
#include "tools/publish.h"
#include "update/version_list.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::NginxServer;
using test::RawHttpConnection;

// nginx serves a published tree as clients read it: the number, the list, and each package as
// a byte range of the merged file (throttled, so that ranges also hold under limit_rate).
TEST(NginxServerTest, ServesAPublishedTreeWithRanges) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
    test::TempDir tmp;
    tmp.Write("p/a.zip", test::StoredZip({{"a", std::string(3000, 'a')}}));
    tmp.Write("p/b.zip", test::StoredZip({{"b", std::string(70000, 'b')}}));
    PublishOptions options;
    options.packagesDir = tmp / "p";
    options.outDir = tmp / "tree";
    Publish(options);

    for (const char* rate : {"", "4m"}) {
        SCOPED_TRACE(std::string("limit_rate ") + rate);
        test::NginxOptions nginxOptions;
        nginxOptions.limitRate = rate;
        nginxOptions.workDir = tmp / ("nginx" + std::string(rate));
        // An optional lets the body stop the server by hand while the connection, declared later,
        // is still open.
        std::optional<NginxServer> nginx;
        try {
            nginx.emplace(tmp / "tree", nginxOptions);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        RawHttpConnection c(nginx->port());
        EXPECT_EQ(c.Request("GET", "/version_num.txt?t=1").body, "1");
        const auto list = ReadVersionList(c.Request("GET", "/version.txt").body);
        ASSERT_EQ(list.size(), 2u);
        for (auto& r : list) {
            // Both ends of an HTTP byte range are inclusive, as are startPos and endPos, so the
            // positions go in unchanged.
            const auto got = c.Request("GET", "/res_bundle_data.dat",
                                       {{"Range", "bytes=" + std::to_string(r.startPos) + "-" +
                                                      std::to_string(r.endPos)}});
            EXPECT_EQ(got.status, 206);
            EXPECT_TRUE(got.body == test::ReadFile(tmp / "p" / r.fileName)) << r.fileName;
        }
        EXPECT_EQ(c.Request("GET", "/missing.zip").status, 404);
        // Copied out now, because nginx is empty after the reset and can't be asked for its
        // folder.
        const fs::path work = nginx->workDir();
        EXPECT_TRUE(fs::exists(work / "nginx.pid"));
        nginx.reset();
        EXPECT_FALSE(fs::exists(work / "nginx.pid")) << "stopped";
        EXPECT_TRUE(c.Closed());
    }
}

}  // namespace
}  // namespace reef
