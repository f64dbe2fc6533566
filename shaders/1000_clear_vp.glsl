// Clear: the full-screen triangle at the requested depth.
uniform float Depth;

void main()
{
    gl_Position = vec4(vinPosition.xy, Depth, 1.0);
}
