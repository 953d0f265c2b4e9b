-- wrk script of bench/ranking.sh: every request submits other bytes (the
-- replay with its header's date changed) under another player key.
-- RANKING_REPLAY names the replay, RANKING_DATE_OFFSET where its date lies.
local replay, offset
local counter = 0
local threads_made = 0
thread_number = 0  -- set in each thread by setup()

function setup(thread)
  threads_made = threads_made + 1
  thread:set("thread_number", threads_made)
end

function init(args)
  local file = io.open(os.getenv("RANKING_REPLAY"), "rb")
  replay = file:read("*a")
  file:close()
  offset = tonumber(os.getenv("RANKING_DATE_OFFSET"))
  wrk.method = "POST"
end

local function le64(value)
  local bytes = {}
  for i = 1, 8 do
    bytes[i] = string.char(value % 256)
    value = math.floor(value / 256)
  end
  return table.concat(bytes)
end

function request()
  counter = counter + 1
  -- Unique across threads and runs of the script: thread, time, counter.
  local stamp = thread_number * 1e12 + (os.time() % 100000) * 1e6 + counter
  local body = replay:sub(1, offset) .. le64(stamp) .. replay:sub(offset + 9)
  -- Decimal digits are hex digits too: 32 of them make a key.
  local key = string.format("%016.0f%016.0f", thread_number, stamp % 1e15)
  return wrk.format("POST", "/api/v1/runs",
    {["X-Varnholt-Player"] = key, ["Content-Type"] = "application/octet-stream"}, body)
end
