// Post effects: a clip-space quad reading a render target, so v is flipped.
void main()
{
    gl_Position = vec4(vinPosition, 1.0);
    voutTexCoord = vec2(vinTexCoord.x, 1.0 - vinTexCoord.y);
}
