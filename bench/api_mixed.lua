-- A read-mostly mix over the local API for wrk, with a share of submissions. Run it with one
-- connection per thread (-t N -c N): a thread then alternates strictly between a request and its
-- response, so every status can be counted under the route that asked for it.
-- Arguments after "--": <file of task ids, one a line> [key]

local key = "bench-key"
local ids = {}
local routes = {}
local current = nil
-- Counts live in globals "n_<route>_<status>", named in the global string `seen`: done() collects
-- them with thread:get, which copies plain values safely but not nested tables.
seen = ""

-- Weights add up to 100.
local function define(weight, name, make)
    table.insert(routes, {weight = weight, name = name, make = make, index = #routes + 1})
end

local function get(path)
    return wrk.format("GET", path, {["X-API-Key"] = key})
end

local statuses = {"pending", "submitted", "processing", "completed", "failed", "cancelled"}
local providers = {"sora2m", "sora2z", "veo3m", "geminiimg"}
local submissions = {
    '{"provider":"sora2m","model":"sora-2","prompt":"a cat on a windowsill","duration":10,"aspectRatio":"16:9"}',
    '{"provider":"sora2z","model":"sora-2-all","prompt":"a lighthouse at night","duration":10,"aspectRatio":"9:16"}',
}

define(20, "list first page", function() return get("/api/tasks?limit=25") end)
define(8, "list other pages", function()
    return get("/api/tasks?limit=25&offset=" .. 25 * math.random(1, 400))
end)
define(6, "list by status", function()
    return get("/api/tasks?limit=25&status=" .. statuses[math.random(#statuses)])
end)
define(6, "list by provider", function()
    return get("/api/tasks?limit=25&provider=" .. providers[math.random(#providers)])
end)
define(10, "stats", function() return get("/api/stats") end)
define(20, "task by id", function() return get("/api/tasks/" .. ids[math.random(#ids)]) end)
define(10, "healthz", function() return wrk.format("GET", "/healthz") end)
define(5, "settings", function() return wrk.format("GET", "/settings") end)
define(5, "providers", function() return get("/api/providers") end)
define(8, "video file", function() return wrk.format("GET", "/videos/bench.mp4") end)
define(2, "submit", function()
    return wrk.format("POST", "/api/tasks/submit",
                      {["X-API-Key"] = key, ["Content-Type"] = "application/json"},
                      submissions[math.random(#submissions)])
end)

local threads = {}

function setup(thread)
    thread:set("id", #threads + 1)
    table.insert(threads, thread)
end

function init(args)
    if args[2] then key = args[2] end
    for line in io.lines(args[1]) do
        if #line > 0 then table.insert(ids, line) end
    end
    assert(#ids > 0, "no task ids in " .. tostring(args[1]))
    math.randomseed(os.time() * 1000 + id)
end

function request()
    local pick = math.random(100)
    for _, r in ipairs(routes) do
        pick = pick - r.weight
        if pick <= 0 then
            current = r
            return r.make()
        end
    end
end

function response(status, headers, body)
    if current then
        local name = "n_" .. current.index .. "_" .. status
        if _G[name] == nil then
            _G[name] = 0
            seen = seen .. name .. " "
        end
        _G[name] = _G[name] + 1
        current = nil
    end
end

function done(summary, latency, requests)
    local total = {}
    for _, t in ipairs(threads) do
        for name in string.gmatch(t:get("seen"), "%S+") do
            local index, status = string.match(name, "^n_(%d+)_(%d+)$")
            local route = routes[tonumber(index)].name
            status = tonumber(status)
            total[route] = total[route] or {}
            total[route][status] = (total[route][status] or 0) + t:get(name)
        end
    end
    local bad = 0
    io.write("\nStatuses per route:\n")
    for _, r in ipairs(routes) do
        local line = {}
        local byStatus = total[r.name] or {}
        local codes = {}
        for status in pairs(byStatus) do table.insert(codes, status) end
        table.sort(codes)
        for _, status in ipairs(codes) do
            table.insert(line, status .. " x " .. byStatus[status])
            if status < 200 or status >= 400 then bad = bad + byStatus[status] end
        end
        io.write(string.format("  %-18s %s\n", r.name, #line > 0 and table.concat(line, ", ") or "-"))
    end
    local e = summary.errors
    io.write(string.format(
        "mixed requests=%d seconds=%.1f connect=%d read=%d write=%d timeout=%d status=%d bad=%d\n",
        summary.requests, summary.duration / 1e6, e.connect, e.read, e.write, e.timeout, e.status,
        bad))
    io.write(string.format("mixed latency p50=%.2fms p99=%.2fms max=%.2fms\n",
                           latency:percentile(50) / 1000, latency:percentile(99) / 1000,
                           latency.max / 1000))
end
