-- The loops of bench_vm written in Lua, for the same figures side by side. The
-- benchmark starts this script and asks for one run of a loop per line ("operator",
-- "call" or "command"); each answer is the processor time of that run in seconds.

local iterations = 100000

-- A counter, four operators over registers and locals, and the compare-and-branch.
local function operator_loop()
  local r0, r1, r2, r3, l0, l1 = 0, 0, 0, 0, 3, 0
  repeat
    r1 = r1 + l0
    r2 = r1 * 3
    l1 = l1 + r2
    r3 = r2 - r1
    r0 = r0 + 1
  until r0 >= iterations
  return r3 + l1
end

-- A script function that adds its second argument to its first, called once an
-- iteration.
local function call_loop()
  local add = function(a, b) return a + b end
  local r0, r1 = 0, 0
  repeat
    r1 = add(r1, r0)
    r0 = r0 + 1
  until r0 >= iterations
  return r1
end

-- Eight calls of a host (C) function an iteration.
local function command_loop()
  local host, r0 = math.abs, 0
  repeat
    host(r0) host(r0) host(r0) host(r0) host(r0) host(r0) host(r0) host(r0)
    r0 = r0 + 1
  until r0 >= iterations
  return r0
end

local loops = { operator = operator_loop, call = call_loop, command = command_loop }
for line in io.lines() do
  local loop = loops[line]
  if loop == nil then break end
  local start = os.clock()
  loop()
  io.write(string.format("%.9f\n", os.clock() - start))
  io.flush()
end
