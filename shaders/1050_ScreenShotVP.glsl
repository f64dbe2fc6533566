// Screenshot reduction: a clip-space quad, texture coordinates unchanged.
void main()
{
    gl_Position = vec4(vinPosition, 1.0);
    voutTexCoord = vinTexCoord;
}
