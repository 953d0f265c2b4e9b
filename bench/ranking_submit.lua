-- wrk script of bench/ranking.sh: every request submits the replay naming
-- another ticket, under the player key of that ticket: both the 32 decimal
-- digits of RANKING_TICKET_BASE + the request's number (the bench stored
-- those tickets). RANKING_REPLAY names the replay, RANKING_TICKET_OFFSET
-- where its ticket lies.
local replay, offset, base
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
  offset = tonumber(os.getenv("RANKING_TICKET_OFFSET"))
  base = tonumber(os.getenv("RANKING_TICKET_BASE"))
  wrk.method = "POST"
end

function request()
  counter = counter + 1
  -- Unique across the two threads: odd and even numbers.
  local key = string.format("%032.0f", base + (counter - 1) * 2 + thread_number)
  local body = replay:sub(1, offset) .. key .. replay:sub(offset + 33)
  return wrk.format("POST", "/api/v1/runs",
    {["X-Varnholt-Player"] = key, ["Content-Type"] = "application/octet-stream"}, body)
end
