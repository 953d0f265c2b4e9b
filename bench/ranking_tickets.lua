-- wrk script of bench/ranking.sh: every request asks for a run ticket
-- under another player key (32 digits made of the thread, the time and a
-- counter).
local counter = 0
local threads_made = 0
thread_number = 0  -- set in each thread by setup()

function setup(thread)
  threads_made = threads_made + 1
  thread:set("thread_number", threads_made)
end

function request()
  counter = counter + 1
  local stamp = thread_number * 1e12 + (os.time() % 100000) * 1e6 + counter
  local key = string.format("%016.0f%016.0f", thread_number, stamp % 1e15)
  return wrk.format("POST", "/api/v1/tickets", {["X-Varnholt-Player"] = key}, "")
end
