-- A hot update driven from a script: fetch the published list with WebDownloadComp, parse it
-- with UpdateManager.ParseVersion, download the packages as ranges of the merged file with
-- Download.HotResDownloader, unpack them with ZipHelper and commit the list with
-- UpdateManager:Complete(0). REEF_UPDATE_URL names a `reef serve-update` of the tree and
-- REEF_UPDATE_EXPECT a folder holding the files the packages must unpack to.
local url = assert(os.getenv("REEF_UPDATE_URL"), "REEF_UPDATE_URL is not set")
local expect = assert(os.getenv("REEF_UPDATE_EXPECT"), "REEF_UPDATE_EXPECT is not set")
AppConst.UpdateMode = true  -- the data folders under the persistent folder
local data, zips = Util.DataPath, Util.DataZipPath
Util.CreateDir(data)
Util.CreateDir(zips)

-- Frames run back to back (--fast), so the patience is real time.
local function waitFor(what, done)
    local deadline = os.time() + 60
    while not done() do
        if os.time() > deadline then error("timed out after 60 s waiting for " .. what) end
        coroutine.step()
    end
end

-- 1. The list.
local listBytes
local fetch = WebDownloadComp.Get()
fetch.url = url .. "/version.txt"
fetch.onCompelete = function(www)
    assert(www.result == WebRequestResult.Success, "version.txt: " .. tostring(www.error))
    listBytes = www.data
end
fetch:Download()
waitFor("version.txt", function() return listBytes ~= nil end)

local manager = UpdateManager.Instance
local remote = UpdateManager.ParseVersion(listBytes, url)
manager.remoteEntities = remote
local list = {}
for _, e in pairs(remote) do list[#list + 1] = e end
table.sort(list, function(a, b) return a.startPos < b.startPos end)
assert(#list == 3, "the published list holds " .. #list .. " packages, not 3")

-- 2. The packages, as ranges of the merged file.
local ok
local driver = Download.HotResDownloader.Get()
driver:SetDownloadFiles(list, url, zips)
driver:StartWithCB(function(success) ok = success end)
waitFor("the download", function() return ok ~= nil end)
assert(ok and driver.IsSuccess, "the download failed")
for _, e in ipairs(list) do
    local zip = zips .. "/" .. e.fileName
    assert(Util.md5file(zip) == e.md5, e.fileName .. ": the downloaded package differs")
    ZipHelper.Decompression(zip, data)
end

-- 3. Every unpacked file as published, then the list committed.
for _, name in ipairs({"a/one.txt", "b/two.txt", "c/deep/three.txt"}) do
    assert(Util.GetFileText(data .. "/" .. name) == Util.GetFileText(expect .. "/" .. name),
           name .. " was not unpacked as published")
end
manager:Complete(0)
local installed = UpdateManager.ParseVersion(Util.ReadAllBytes(data .. "/version.txt"), url)
for name, e in pairs(remote) do
    local i = installed[name]
    assert(i, "version.txt lacks " .. name)
    for _, field in ipairs({"md5", "size", "check", "module", "startPos", "endPos"}) do
        assert(i[field] == e[field], name .. "." .. field .. " differs in version.txt")
    end
end
local count = 0
for _ in pairs(installed) do count = count + 1 end
assert(count == #list, "version.txt holds " .. count .. " records")
assert(manager.percent > 0.99, "progress ends at " .. manager.percent)
